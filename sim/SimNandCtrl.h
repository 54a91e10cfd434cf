// The NAND controller (0xE0001100): control and timing words, the command
// register that starts a reset, an ID read or a block erase, the status and
// ID the chip answered, the command-done flag, and the bus timing its timing
// registers give.
//
// Status register: the chip's status byte in bits 7-0, and bit 31 set when
// the last program or erase failed or was refused for write protection.
#ifndef SIM_SIMNANDCTRL_H
#define SIM_SIMNANDCTRL_H

#include "SimBus.h"

#include <cstdint>

namespace sim {

class FlashCtrl;

class NandCtrl final : public Device {
public:
    static constexpr uint32_t kBase = 0xE0001100u;
    static constexpr uint32_t kWindowSize = 0x100u;
    // Register offsets
    static constexpr uint32_t kCtrl = 0x20, kCmd = 0x24, kTiming0 = 0x28, kStatus = 0x40, kId = 0x44,
                              kCopyAddr = 0x48, kLength = 0x4C, kInt = 0x50, kReadCmdWord = 0x54,
                              kProgCmdWord = 0x58, kExtCtrl = 0x5C, kId5 = 0x60;
    static constexpr int kTimingRegs = 6;
    // Command codes (Command bits 3-0; 0: none)
    static constexpr uint32_t kCmdCodeMask = 0xFu;
    static constexpr uint32_t kCmdReset = 0x2, kCmdErase = 0x9, kCmdReadId = 0xA;
    // Ctrl bits
    static constexpr uint32_t kCtrlWriteProtect = 1u << 9, kCtrlReadIdFour = 1u << 23, kCtrlPageAddrThree = 1u << 24,
                              kCtrlColumnAddrTwo = 1u << 25, kCtrlSpareEnable = 1u << 26;
    static constexpr int kCtrlAddrHighShift = 28;   // bits 29-28: flash address bits 33-32
    // ExtCtrl bits
    static constexpr uint32_t kExtReadIdFive = 1u << 23;
    // Status bit 31: the last program or erase failed or was refused.
    static constexpr uint32_t kStatusOpFailed = 0x80000000u;
    // Interrupt bit 0: CmdDoneInt
    static constexpr uint32_t kIntCmdDone = 1u;

    explicit NandCtrl(FlashCtrl &path);
    const char *name() const override { return "NAND controller"; }
    uint32_t read32(uint32_t off) override;
    void write32(uint32_t off, uint32_t v) override;

    // A register's value as a read would give it, without the read's effects.
    uint32_t reg(uint32_t off) const;

    // What the flash path reads of the control words.
    bool writeProtect() const { return (ctrl_ & kCtrlWriteProtect) != 0; }
    bool spareEnabled() const { return (ctrl_ & kCtrlSpareEnable) != 0; }
    uint32_t ctrl() const { return ctrl_; }
    // Flash address bits 33-32 from Ctrl, above the 32 bits of DmaAddr.
    uint64_t flashAddr(uint32_t low) const { return (uint64_t((ctrl_ >> kCtrlAddrHighShift) & 3u) << 32) | low; }
    uint32_t columnCycles() const { return (ctrl_ & kCtrlColumnAddrTwo) ? 2 : 1; }
    uint32_t rowCycles() const { return (ctrl_ & kCtrlPageAddrThree) ? 3 : 2; }

    // Bus timing at the core clock, from the timing words (a field of 0
    // taken as 1). Timing2: TRR 7-0, TWB 15-8, TWH 23-16, TWP 31-24; Timing3:
    // TReh 23-16, TRP 31-24; Timing4: TWhr 15-8.
    double writeCyclePs() const;   // command, address and data-in cycles
    double readCyclePs() const;    // data-out and status cycles
    uint64_t readyToReadPs() const { return fieldPs(2, 0); }             // tRR
    uint64_t cmdAddrPs(uint32_t commands, uint32_t addrCycles) const;   // command and address cycles, then tWB
    uint64_t statusReadPs() const;                                       // status command, tWHR, one read cycle

    // The end of a page program or block erase: the chip's status byte, and whether it failed.
    void setOpStatus(uint8_t chipStatus, bool failed) { status_ = chipStatus | (failed ? kStatusOpFailed : 0u); }
    // An operation finished: CmdDoneInt rises once its time has passed.
    void setCommandDone() { cmdDone_ = true; }

private:
    void command(uint32_t v);
    uint32_t timingField(int reg, int byte) const;
    uint64_t fieldPs(int reg, int byte) const;

    FlashCtrl &path_;
    // Status at reset: ready, not write-protected.
    static constexpr uint32_t kStatusReset = 0x000000E0u;
    uint32_t ctrl_ = 0, cmd_ = 0, status_ = kStatusReset, id_ = 0, id5_ = 0, ext_ = 0;
    uint32_t timing_[kTimingRegs] = {};
    uint32_t copyAddr_ = 0, length_ = 0, readCmdWord_ = 0, progCmdWord_ = 0;   // stored, not acted on
    bool cmdDone_ = false;
};

} // namespace sim

#endif
