/*
 * Turns register reads and writes into NAND operations: a store to the Command register with a
 * nonzero code runs a reset, ID read or erase on the chip model at once, and its bus and array
 * time is handed to the flash path in phases. The result registers are therefore filled before the
 * simulated time has passed, so the command code and the done flag are judged against the path's
 * completion time when they are read. Page transfers do not start here; their code uses this class
 * for its timing, address and status helpers.
 */
#include "SimNandCtrl.h"

#include "SimFio.h"
#include "Soc.h"

#include <cinttypes>

namespace sim {

// Ctrl, Command, the six timing words, Status and ID (read-only), CopyAddr,
// Length, Interrupt, the read and program command words, ExtCtrl, ID5
// (read-only).
static constexpr RegSpan kNandRegs[] = {{0x20, 8, false}, {0x40, 2, true}, {0x48, 6, false}, {0x60, 1, true}};

NandCtrl::NandCtrl(FlashCtrl &path) : Device(kNandRegs), path_(path) {}

// Byte 0 is bits 7-0 of the word: with timing word 2 at 0x05030201, byte 3 gives 5 cycles. A zero
// field counts as 1, so no phase loses its duration.
uint32_t NandCtrl::timingField(int reg, int byte) const
{
    uint32_t c = (timing_[reg] >> (8 * byte)) & 0xFFu;
    return c ? c : 1;
}

uint64_t NandCtrl::fieldPs(int reg, int byte) const { return cyclesToPs(timingField(reg, byte), path_.soc().coreClockHz()); }

double NandCtrl::writeCyclePs() const
{
    return double(cyclesToPs(timingField(2, 3) + timingField(2, 2), path_.soc().coreClockHz()));
}

double NandCtrl::readCyclePs() const
{
    return double(cyclesToPs(timingField(3, 3) + timingField(3, 2), path_.soc().coreClockHz()));
}

// For an erase with three row cycles this is 2 + 3 = 5 write cycles, then tWB.
uint64_t NandCtrl::cmdAddrPs(uint32_t commands, uint32_t addrCycles) const
{
    return uint64_t(writeCyclePs()) * (commands + addrCycles) + fieldPs(2, 1);
}

uint64_t NandCtrl::statusReadPs() const { return uint64_t(writeCyclePs() + readCyclePs()) + fieldPs(4, 1); }

uint32_t NandCtrl::reg(uint32_t off) const
{
    Soc &soc = path_.soc();
    switch (off) {
    case kCtrl: return ctrl_;
    // While the command is pending or its time has not passed, the code stays visible; afterwards
    // 0x00020009 reads as 0x00020000.
    case kCmd: return cmd_ & (path_.busyPending() || soc.clock().now() < path_.doneAt() ? ~0u : ~kCmdCodeMask);
    case kStatus: return status_;
    case kId: return id_;
    case kCopyAddr: return copyAddr_;
    case kLength: return length_;
    case kInt: return cmdDone_ && soc.clock().now() >= path_.doneAt() ? kIntCmdDone : 0u;
    case kReadCmdWord: return readCmdWord_;
    case kProgCmdWord: return progCmdWord_;
    case kExtCtrl: return ext_;
    case kId5: return id5_;
    default:
        // Offset 0x34 gives word (0x34 - 0x28) / 4 = 3.
        if (off >= kTiming0 && off < kTiming0 + 4 * kTimingRegs)
            return timing_[(off - kTiming0) / 4];
        return 0;
    }
}

uint32_t NandCtrl::read32(uint32_t off)
{
    switch (off) {
    case kCmd:
        // The code field reads 0 again once the command has finished.
        path_.waitDone();
        return path_.busy() ? cmd_ : cmd_ & ~kCmdCodeMask;
    case kInt: {
        // With no completion recorded there is nothing to wait for, and the flag reads 0.
        if (cmdDone_)
            path_.waitDone();
        bool done = !path_.busy() && cmdDone_;
        path_.polled(!done && !path_.busyPending(), "NAND command-done flag");
        return done ? kIntCmdDone : 0u;
    }
    default:
        return reg(off);
    }
}

void NandCtrl::write32(uint32_t off, uint32_t v)
{
    path_.wrote();
    switch (off) {
    case kCtrl: ctrl_ = v; return;
    case kCmd:
        // A zero code only stores the word: no operation begins and the done flag keeps its state.
        if ((v & kCmdCodeMask) != 0)
            command(v);
        else
            cmd_ = v;
        return;
    case kCopyAddr: copyAddr_ = v; return;
    case kLength: length_ = v; return;
    case kInt:
        // Writing bit 0 as 0 clears the flag; writing it as 1 leaves it alone.
        if ((v & kIntCmdDone) == 0)
            cmdDone_ = false;
        return;
    case kReadCmdWord: readCmdWord_ = v; return;
    case kProgCmdWord: progCmdWord_ = v; return;
    case kExtCtrl: ext_ = v; return;
    default:
        // Stores to the read-only status and ID registers fall through here and are dropped.
        if (off >= kTiming0 && off < kTiming0 + 4 * kTimingRegs)
            timing_[(off - kTiming0) / 4] = v;
        return;
    }
}

// Only a command that runs to the end of the switch raises the done flag; a model error or a power
// cut returns before that.
void NandCtrl::command(uint32_t v)
{
    NandChip &chip = path_.chip();
    const NandGeometry &g = chip.geometry();
    cmd_ = v;
    path_.opBegin();
    switch (v & kCmdCodeMask) {
    case kCmdReset:
        chip.reset();
        status_ = chip.status();
        path_.opPhase(TimeCause::Bus, cmdAddrPs(1, 0));
        // Nanoseconds become picoseconds, widened first because a 32-bit product would overflow
        // above about 4.29 ms.
        path_.opPhase(TimeCause::Array, uint64_t(g.times.resetNs) * 1000);
        break;
    case kCmdReadId: {
        // The first ID byte lands in the top bits, so the default chip reads 0x9BF1001D.
        id_ = uint32_t(g.id[0]) << 24 | uint32_t(g.id[1]) << 16 | uint32_t(g.id[2]) << 8 | g.id[3];
        uint32_t n = 4;
        if (!(ctrl_ & kCtrlReadIdFour) && (ext_ & kExtReadIdFive)) {
            id5_ = g.id[4];
            n = 5;
        }
        // Command, one address cycle, tWHR, the ID bytes.
        path_.opPhase(TimeCause::Bus, uint64_t(2 * writeCyclePs() + n * readCyclePs()) + fieldPs(4, 1));
        break;
    }
    case kCmdErase: {
        FioCtrl &fio = path_.fio();
        if (!fio.dmaAddrSet()) {
            path_.error("block erase started without a DmaAddr write");
            return;
        }
        // The low four bits are left out of the comparison because Command holds its code there.
        if ((fio.dmaAddr() & ~kCmdCodeMask) != (v & ~kCmdCodeMask)) {
            path_.error("block erase address 0x%08X in Command does not match DmaAddr 0x%08X", v & ~kCmdCodeMask,
                        fio.dmaAddr());
            return;
        }
        fio.takeDmaAddr();
        uint64_t addr = flashAddr(fio.dmaAddr());
        // Flash addresses count main bytes only, and the division drops any offset inside the
        // block: with 2048 * 64 = 0x20000 bytes per block, 0x00050000 selects block 2.
        uint64_t block = addr / (uint64_t(g.mainBytes) * g.pagesPerBlock);
        if (block >= g.blocks) {
            path_.error("block erase at flash address 0x%" PRIX64 ", beyond the last block", addr);
            return;
        }
        if (!chip.erase(static_cast<uint32_t>(block), writeProtect()))
            return;   // power cut
        uint8_t s = chip.status();
        path_.opPhase(TimeCause::Bus, cmdAddrPs(2, rowCycles()));
        if (s & NandChip::kStatusNotProtected)   // a refused erase does not reach the array
            path_.opPhase(TimeCause::Array, uint64_t(g.times.blockEraseNs) * 1000);
        path_.opPhase(TimeCause::Bus, statusReadPs());
        // A refused erase counts as failed too, so bit 31 is set for it.
        setOpStatus(s, NandChip::opFailed(s));
        break;
    }
    default:
        path_.error("NAND command code 0x%X is not one this controller runs", v & kCmdCodeMask);
        return;
    }
    path_.opEnd();
    cmdDone_ = true;
    path_.startBusyPolls();
}

} // namespace sim
