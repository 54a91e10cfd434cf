// The flash path of the SoC: the flash I/O controller (FIO, 0xE0001000,
// SimFioCtrl.h), the NAND controller (0xE0001100, SimNandCtrl.h), the flash
// DMA engine (0xE0012000, SimFlashDma.h) with its split main/spare
// descriptors, the I2S bit-mux register (0xE001A000, SimI2s.h), the page
// transfer engine between them (SimTransfer.h) and the NAND chip behind
// them. FlashCtrl owns them and keeps what they share: the chip, the ECC
// code and the timeline of the operation in flight.
//
// A NAND reset, read ID or erase starts when the driver writes its code to
// Command, a page read or program when it writes the FIO DmaCtrl word with
// DmaEnable set. Its effects on the chip, the memory and the report registers
// are made at once; its done flags (NAND Interrupt CmdDoneInt, the code field
// of Command, flash DMA IrqStatus) rise when its modeled time has passed: the
// command and address cycles, the data cycles and the status read on the bus,
// each byte cycle (TWP + TWH or TRP + TREH of the timing registers, a field of
// 0 taken as 1) counted in core clock cycles, and the chip's array time of the
// chip description between them. An operation started while another is
// still running follows it. A poll of a done flag before its time waits for
// it (SimClock.h); after that the flag reads busy for `busyPolls` more polls
// (0 by default). A set-up that the blocks would not accept
// (no DmaAddr, the flash DMA not started, split mode off or inconsistent,
// descriptors that do not match each other or the FIO byte count, an
// unaligned or out-of-range flash address) ends the run with a model error
// naming the trace position. So does polling a done flag that nothing in
// flight will ever set.
#ifndef SIM_SIMFIO_H
#define SIM_SIMFIO_H

#include "SimBus.h"
#include "SimClock.h"
#include "SimEcc.h"
#include "SimFaults.h"
#include "SimFioCtrl.h"
#include "SimFlashDma.h"
#include "SimI2s.h"
#include "SimNand.h"
#include "SimNandCtrl.h"
#include "SimTransfer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class Soc;

class FlashCtrl {
public:
    explicit FlashCtrl(Soc &soc);
    ~FlashCtrl();
    void attach(Bus &bus);

    // Sets up the chip and the scenario afresh; false with a message when unusable.
    bool configure(const NandConfig &cfg, std::string &err);
    NandChip &chip() { return chip_; }
    Soc &soc() const { return soc_; }

    // Done flags read as busy for this many polls after each command or transfer.
    void setBusyPolls(uint32_t n) { busyPolls_ = n; }
    // Keep a log of page transfers (off by default).
    void setKeepLog(bool keep) { keepLog_ = keep; }
    const std::vector<FlashTransfer> &transfers() const { return log_; }
    uint64_t transferCount() const { return transfers_; }
    bool eccReal() const { return ecc_ && ecc_->real(); }

    // Register values, for tests.
    uint32_t nandReg(uint32_t off) const { return nand_.reg(off); }
    uint32_t fioReg(uint32_t off) const { return fio_.reg(off); }
    uint32_t fdmaReg(uint32_t off) const { return fdma_.reg(off); }
    void setFioReg(uint32_t off, uint32_t v) { fio_.set(off, v); }
    RegFile &i2s() { return i2s_; }

    // When the operation last started is done (modeled picoseconds).
    uint64_t doneAt() const { return doneAt_; }
    // Data bytes moved over the NAND bus, and their byte cycles alone: the
    // least bus time those bytes can take at the timing in effect.
    uint64_t busBytes() const { return busBytes_; }
    uint64_t busDataPs() const { return busDataPs_; }

    // What the blocks share (SimNandCtrl.cpp, SimFioCtrl.cpp, SimFlashDma.cpp, SimTransfer.cpp).
    NandCtrl &nand() { return nand_; }
    FioCtrl &fio() { return fio_; }
    FlashDma &fdma() { return fdma_; }
    PageEcc *ecc() { return ecc_.get(); }
    void transfer(uint32_t dmaCtrl) { engine_.start(dmaCtrl); }
    // Ends the run with a model error at the current trace position.
    void error(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    // A done flag was polled: idle when nothing in flight will set it.
    void polled(bool idle, const char *what);
    // A register was written: a poll may be answered by what it started.
    void wrote() { idlePolls_ = 0; }
    // The done flags read busy for this poll (one of busyPolls used up).
    bool busy();
    bool busyPending() const { return busyLeft_ != 0; }
    void startBusyPolls() { busyLeft_ = busyPolls_; }
    // Timing of one operation: phases from the end of the one before.
    void opBegin();
    void opPhase(TimeCause cause, uint64_t ps);
    void opEnd() { doneAt_ = opAt_; }
    void waitDone();
    void countBusData(uint64_t bytes, uint64_t ps)
    {
        busBytes_ += bytes;
        busDataPs_ += ps;
    }
    // A page transfer starts: its number in the run, and the DMA fault of the
    // scenario that hits it (nullptr: none).
    const DmaFault *countTransfer();
    void logTransfer(const FlashTransfer &t)
    {
        if (keepLog_)
            log_.push_back(t);
    }

private:
    Soc &soc_;
    NandChip chip_;
    std::unique_ptr<PageEcc> ecc_;
    NandCtrl nand_;
    FioCtrl fio_;
    FlashDma fdma_;
    I2s i2s_;
    TransferEngine engine_;

    uint32_t busyPolls_ = 0, busyLeft_ = 0;
    uint32_t idlePolls_ = 0;
    uint64_t transfers_ = 0;
    uint64_t doneAt_ = 0, opAt_ = 0, busBytes_ = 0, busDataPs_ = 0;
    bool keepLog_ = false;
    std::vector<FlashTransfer> log_;
};

} // namespace sim

#endif
