/*
 * Joins the flash blocks and the NAND chip into one path and keeps the timeline they share. An
 * operation calls opBegin, then opPhase for each stretch of time, then opEnd, which records the
 * end in doneAt_. A poll of a done flag then goes through waitDone, busy and polled.
 */
#include "SimFio.h"

#include "Soc.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>

namespace sim {

// Polls of a done flag with nothing in flight that would set it, before the model gives up.
static constexpr uint32_t kMaxIdlePolls = 10000;

FlashCtrl::FlashCtrl(Soc &soc) : soc_(soc), chip_(soc), nand_(*this), fio_(*this), fdma_(*this), engine_(*this)
{
    ecc_ = makePageEcc(chip_.geometry().mainBytes, chip_.geometry().spareBytes);
}

FlashCtrl::~FlashCtrl() = default;

void FlashCtrl::attach(Bus &bus)
{
    bus.attach(FioCtrl::kBase, FioCtrl::kWindowSize, &fio_);
    bus.attach(NandCtrl::kBase, NandCtrl::kWindowSize, &nand_);
    bus.attach(FlashDma::kBase, FlashDma::kWindowSize, &fdma_);
    bus.attach(I2s::kBase, I2s::kWindowSize, &i2s_);
}

bool FlashCtrl::configure(const NandConfig &cfg, std::string &err)
{
    if (!chip_.configure(cfg, err))
        return false;
    // The ECC code must match the page layout, so it is rebuilt once the chip has taken the new
    // geometry.
    ecc_ = makePageEcc(cfg.geometry.mainBytes, cfg.geometry.spareBytes);
    transfers_ = 0;
    log_.clear();
    return true;
}

void FlashCtrl::error(const char *fmt, ...)
{
    char buf[224];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    soc_.modelError("%s (trace position %" PRIu64 ")", buf, soc_.trace().count());
}

bool FlashCtrl::busy()
{
    if (busyLeft_ == 0)
        return false;
    --busyLeft_;
    return true;
}

// With the clock at 100 and doneAt_ at 250 the operation starts at 250; with doneAt_ at 80 it
// starts at 100.
void FlashCtrl::opBegin() { opAt_ = std::max(soc_.clock().now(), doneAt_); }

void FlashCtrl::opPhase(TimeCause cause, uint64_t ps)
{
    soc_.clock().busy(cause, opAt_, opAt_ + ps);
    opAt_ += ps;
}

void FlashCtrl::waitDone() { soc_.clock().waitUntil(doneAt_, TimeCause::Bus); }

void FlashCtrl::polled(bool idle, const char *what)
{
    if (!idle) {
        idlePolls_ = 0;
        return;
    }
    if (++idlePolls_ > kMaxIdlePolls)
        error("%s polled %u times with nothing in flight that would set it", what, kMaxIdlePolls);
}

const DmaFault *FlashCtrl::countTransfer()
{
    ++transfers_;
    const DmaFault *fault = nullptr;
    // Transfers count from 1, and of two faults with the same number the later in the list wins.
    for (const DmaFault &d : chip_.config().faults.dmaErrors)
        if (d.transfer == transfers_)
            fault = &d;
    return fault;
}

} // namespace sim
