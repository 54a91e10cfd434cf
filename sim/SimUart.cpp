#include "SimUart.h"

#include "Soc.h"

namespace sim {

uint64_t Uart::charPs() const
{
    constexpr uint32_t kUartDivider = 0x38;   // clock controller
    uint32_t clkDiv = soc_.rctWord(kUartDivider) & 0xFFFFFFu, div = divisor();
    if (clkDiv == 0 || div == 0)
        return 0;
    uint32_t lcr = regs_[kLineCtrl / 4];
    uint32_t dataBits = 5 + (lcr & 3u);
    double stop = (lcr & 4u) ? (dataBits == 5 ? 1.5 : 2.0) : 1.0;
    double bits = 1 + dataBits + ((lcr & 8u) ? 1 : 0) + stop;
    return cyclesToPs(bits * 16.0 * div * clkDiv, kRefClockHz);
}

uint32_t Uart::read32(uint32_t offset)
{
    switch (offset) {
    case kDataBuf:
        return dlab() ? divLow_ : 0;   // no receive data: the console is output only
    case kIrqEnable:
        return dlab() ? divHigh_ : regs_[offset / 4];
    case kLineStatus:
        if (!txEnabled_)
            return 0;
        soc_.clock().waitUntil(txUntil_, TimeCause::Console);
        if (busy_) {
            --busy_;
            return 0;
        }
        return kTxEmpty | kTxFifoEmpty;
    default:
        return regs_[offset / 4];
    }
}

void Uart::write32(uint32_t offset, uint32_t value)
{
    switch (offset) {
    case kDataBuf:
        if (dlab()) {
            divLow_ = value;
            return;
        }
        if (busy_ || !txEnabled_ || soc_.clock().now() < txUntil_) {
            soc_.modelError("UART0 byte 0x%02X stored while the transmitter is busy", value & 0xFFu);
            return;
        }
        ++sent_;
        {
            uint64_t t = charPs(), now = soc_.clock().now();
            txUntil_ = now + t;
            linePs_ += t;
            soc_.clock().busy(TimeCause::Console, now, txUntil_);
        }
        soc_.consoleOut(static_cast<uint8_t>(value));
        busy_ = busyPolls_;
        return;
    case kIrqEnable:
        if (dlab())
            divHigh_ = value;
        else
            regs_[offset / 4] = value;
        return;
    case kLineStatus:
        return;   // read-only
    default:
        regs_[offset / 4] = value;
        return;
    }
}

} // namespace sim
