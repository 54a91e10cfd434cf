// UART0 of the SoC as the console uses it: the transmitter-empty status it
// polls and every byte it transmits, passed to the SoC's console in order.
//
// Line rate: the UART clock is the 24 MHz reference divided by the clock
// controller's UartDivider (0xEC170038), the line runs at that clock / 16 /
// the divisor latch, and a character takes a start bit, the data bits, the
// parity bit and the stop bits of LineCtrl. From the store of a byte the
// transmitter is busy for that time; a LineStatus read while it is waits the
// rest of it (see SimClock.h) and then reads empty. With either divider 0 the
// line is not clocked and a byte is gone at once.
#ifndef SIM_SIMUART_H
#define SIM_SIMUART_H

#include "SimBus.h"

#include <cstdint>

namespace sim {

class Uart final : public Device {
public:
    static constexpr uint32_t kBase = 0xE8005000u;
    static constexpr uint32_t kWindowSize = 0x100u;
    // Register offsets
    static constexpr uint32_t kDataBuf = 0x00;     // DividerLow when DLAB is 1
    static constexpr uint32_t kIrqEnable = 0x04;   // DividerHigh when DLAB is 1
    static constexpr uint32_t kLineCtrl = 0x0C;
    static constexpr uint32_t kLineStatus = 0x14;
    static constexpr uint32_t kDlab = 0x80;        // LineCtrl bit 7
    static constexpr uint32_t kTxFifoEmpty = 0x20; // LineStatus bit 5
    static constexpr uint32_t kTxEmpty = 0x40;     // LineStatus bit 6

    explicit Uart(Soc &soc);
    const char *name() const override { return "UART0"; }
    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;

    // After each transmitted byte the line status reports a busy transmitter
    // for this many polls (0: the byte is gone at once). A byte stored while
    // the transmitter is busy would be lost on the line: a model error.
    void setBusyPolls(uint32_t n) { busyPolls_ = n; }
    // false: the transmitter never becomes empty (a stuck line).
    void setTxEnabled(bool on) { txEnabled_ = on; }

    uint32_t divisor() const { return (divHigh_ & 0xFFu) << 8 | (divLow_ & 0xFFu); }
    uint32_t lineCtrl() const { return regs_[kLineCtrl / 4]; }
    uint32_t reg(uint32_t offset) const { return regs_[offset / 4]; }
    uint64_t bytesSent() const { return sent_; }
    // Picoseconds one character takes on the line as set up now (0: not clocked).
    uint64_t charPs() const;
    // The sum of the character times of every byte sent.
    uint64_t linePs() const { return linePs_; }
    // When the transmitter is empty again.
    uint64_t txDoneAt() const { return txUntil_; }

private:
    bool dlab() const { return (regs_[kLineCtrl / 4] & kDlab) != 0; }

    Soc &soc_;
    uint32_t regs_[kWindowSize / 4] = {};
    uint32_t divLow_ = 0, divHigh_ = 0;
    uint32_t busyPolls_ = 0, busy_ = 0;
    bool txEnabled_ = true;
    uint64_t sent_ = 0;
    uint64_t txUntil_ = 0, linePs_ = 0;
};

} // namespace sim

#endif
