// The flash path of the SoC: the flash I/O controller (FIO, 0xE0001000), the
// NAND controller (0xE0001100), the flash DMA engine (0xE0012000) with its
// split main/spare descriptors, the I2S bit-mux register (0xE001A000) and the
// NAND chip behind them.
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
//
// Status register: the chip's status byte in bits 7-0, and bit 31 set when
// the last program or erase failed or was refused for write protection.
//
// ECC: with FioCtrl EccEnable and BchEnable set, a program fills every
// sector's parity into the spare bytes it writes and a read corrects what the
// code can; EccRpt then has EccFailed (some sector uncorrectable) and/or
// EccCorrected, and EccRptBlock the transfer's index of the first such sector.
#ifndef SIM_SIMFIO_H
#define SIM_SIMFIO_H

#include "SimBus.h"
#include "SimClock.h"
#include "SimEcc.h"
#include "SimFaults.h"
#include "SimNand.h"
#include "SimRegFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class Soc;

// One page transfer as the model ran it.
struct FlashTransfer {
    bool program = false;
    uint32_t page = 0;        // first page
    uint32_t pages = 0;
    uint32_t mainAddr = 0;    // memory side of the main descriptor
    uint32_t spareAddr = 0;
    uint32_t mainLen = 0;
    uint32_t spareLen = 0;
    int eccBits = 0;          // 0: ECC off, else 6 or 8
    uint32_t eccRpt = 0;
    uint64_t traceIndex = 0;  // trace count at the DmaCtrl write
    uint64_t cacheOpIndex = 0;// CPU cache operations before it
};

class FlashCtrl {
public:
    static constexpr uint32_t kFioBase = 0xE0001000u;
    static constexpr uint32_t kNandBase = 0xE0001100u;
    static constexpr uint32_t kFdmaBase = 0xE0012000u;
    static constexpr uint32_t kI2sBase = 0xE001A000u;
    static constexpr uint32_t kWindow = 0xE0000000u;

    explicit FlashCtrl(Soc &soc);
    ~FlashCtrl();
    void attach(Bus &bus);

    // Sets up the chip and the scenario afresh; false with a message when unusable.
    bool configure(const NandConfig &cfg, std::string &err);
    NandChip &chip() { return chip_; }

    // Done flags read as busy for this many polls after each command or transfer.
    void setBusyPolls(uint32_t n) { busyPolls_ = n; }
    // Keep a log of page transfers (off by default).
    void setKeepLog(bool keep) { keepLog_ = keep; }
    const std::vector<FlashTransfer> &transfers() const { return log_; }
    uint64_t transferCount() const { return transfers_; }
    bool eccReal() const { return ecc_ && ecc_->real(); }

    // Register values, for tests.
    uint32_t nandReg(uint32_t off) const;
    uint32_t fioReg(uint32_t off) const;
    uint32_t fdmaReg(uint32_t off) const;
    void setFioReg(uint32_t off, uint32_t v);
    RegFile &i2s() { return i2s_; }

    // When the operation last started is done (modeled picoseconds).
    uint64_t doneAt() const { return doneAt_; }
    // Data bytes moved over the NAND bus, and their byte cycles alone: the
    // least bus time those bytes can take at the timing in effect.
    uint64_t busBytes() const { return busBytes_; }
    uint64_t busDataPs() const { return busDataPs_; }

private:
    class NandDev;
    class FioDev;
    class FdmaDev;
    friend class NandDev;
    friend class FioDev;
    friend class FdmaDev;

    uint32_t nandRead(uint32_t off);
    void nandWrite(uint32_t off, uint32_t v);
    uint32_t fioRead(uint32_t off);
    void fioWrite(uint32_t off, uint32_t v);
    uint32_t fdmaRead(uint32_t off);
    void fdmaWrite(uint32_t off, uint32_t v);

    void command(uint32_t v);
    void transfer(uint32_t dmaCtrl);
    bool error(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    void polled(bool idle, const char *what);
    void wrote() { idlePolls_ = 0; }
    bool busy();
    // Timing of one operation: phases from the end of the one before.
    void opBegin();
    void opPhase(TimeCause cause, uint64_t ps);
    void opEnd() { doneAt_ = opAt_; }
    void waitDone();
    uint32_t timingField(int reg, int byte) const;
    // Ctrl ColumnAddrTwo (bit 25) and PageAddrThree (bit 24).
    uint32_t columnCycles() const { return (ctrl_ & (1u << 25)) ? 2 : 1; }
    uint32_t rowCycles() const { return (ctrl_ & (1u << 24)) ? 3 : 2; }
    double writeCyclePs() const;   // command, address and data-in cycles
    double readCyclePs() const;    // data-out and status cycles
    uint64_t fieldPs(int reg, int byte) const;      // one timing field
    uint64_t cmdAddrPs(uint32_t commands, uint32_t addrCycles) const;   // command and address cycles, then tWB
    uint64_t statusReadPs() const;                  // status command, tWHR, one read cycle

    Soc &soc_;
    NandChip chip_;
    std::unique_ptr<PageEcc> ecc_;
    std::unique_ptr<NandDev> nandDev_;
    std::unique_ptr<FioDev> fioDev_;
    std::unique_ptr<FdmaDev> fdmaDev_;
    RegFile i2s_;

    // NAND controller
    uint32_t ctrl_ = 0, cmd_ = 0, status_ = 0x000000E0u, id_ = 0, id5_ = 0, ext_ = 0;
    uint32_t timing_[6] = {};
    std::map<uint32_t, uint32_t> nandOther_;   // registers the driver does not use
    bool cmdDone_ = false;
    // FIO
    uint32_t fioCtrl_ = 0, fioStatus_ = 0, dmaCtrl_ = 0, dmaAddr_ = 0, dmaStatus_ = 0, fioDsm_ = 0, eccRpt_ = 0;
    bool dmaAddrSet_ = false;
    // Flash DMA
    uint32_t mainCtrl_ = 0, mainSrc_ = 0, mainDest_ = 0, mainStatus_ = 0, mainDesc_ = 0;
    uint32_t spareCount_ = 0, spareSrc_ = 0, spareDest_ = 0, spareStatus_ = 0, spareDesc_ = 0;
    uint32_t fdmaDsm_ = 0;
    bool fdmaArmed_ = false, irqPending_ = false;

    uint32_t busyPolls_ = 0, busyLeft_ = 0;
    uint32_t idlePolls_ = 0;
    uint64_t transfers_ = 0;
    uint64_t doneAt_ = 0, opAt_ = 0, busBytes_ = 0, busDataPs_ = 0;
    std::vector<uint8_t> page_;   // one raw page on its way through the controller
    bool keepLog_ = false;
    std::vector<FlashTransfer> log_;
};

} // namespace sim

#endif
