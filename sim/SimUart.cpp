#include "SimUart.h"

#include "Soc.h"

namespace sim {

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
        if (busy_ || !txEnabled_) {
            soc_.modelError("UART0 byte 0x%02X stored while the transmitter is busy", value & 0xFFu);
            return;
        }
        ++sent_;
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
