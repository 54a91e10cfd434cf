/*
 * Turns register reads and writes into console output and modeled line time. A stored byte reaches
 * the SoC's console at once, and the store also sets an end time and a poll count. Status reads
 * wait out the first and count down the second, so firmware must poll between bytes. The divisor
 * latch bit of LineCtrl decides what the first two offsets reach.
 */
#include "SimUart.h"

#include "Soc.h"

namespace sim {

// The UART's registers; LineStatus is read-only.
static constexpr RegSpan kUartRegs[] = {
    {0x00, 5, false},   // DataBuf/DividerLow, IrqEnable/DividerHigh, IrqID/FifoCtrl, LineCtrl, ModemCtrl
    {0x14, 1, true},    // LineStatus
    {0x18, 2, false},   // ModemStatus, Scratchpad
    {0x28, 1, false},   // DmaCtrl
    {0x40, 8, false},   // burst transmit hold / receive buffer
    {0x7C, 4, false},   // Status, TxFifoDataSize, RxFifoDataSize, ResetCtrl
    {0xA4, 1, false},   // HaltTx
    {0xF4, 3, false},   // Info, Version, PeripheralID
};

Uart::Uart(Soc &soc) : Device(kUartRegs), soc_(soc) {}

uint64_t Uart::charPs() const
{
    constexpr uint32_t kUartDivider = 0x38;   // clock controller
    uint32_t clkDiv = soc_.rctWord(kUartDivider) & 0xFFFFFFu, div = divisor();
    if (clkDiv == 0 || div == 0)
        return 0;
    uint32_t lcr = regs_[kLineCtrl / 4];
    uint32_t dataBits = 5 + (lcr & 3u);
    double stop = (lcr & 4u) ? (dataBits == 5 ? 1.5 : 2.0) : 1.0;
    // LineCtrl 0x1B gives 1 start, 8 data, 1 parity and 1 stop bit, 11 in all; 0x03 gives 10.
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
        // With a count of 2, two reads return 0 and the third reports empty. Only these reads
        // lower the count; passing time does not.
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
        // A byte stored exactly at txUntil_ is accepted; a refused one is neither counted nor
        // printed.
        if (busy_ || !txEnabled_ || soc_.clock().now() < txUntil_) {
            soc_.modelError("UART0 byte 0x%02X stored while the transmitter is busy", value & 0xFFu);
            return;
        }
        ++sent_;
        {
            // The time is fixed here, so a later divisor change does not affect a byte under way.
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
    default:
        regs_[offset / 4] = value;
        return;
    }
}

} // namespace sim
