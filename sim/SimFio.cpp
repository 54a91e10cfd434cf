#include "SimFio.h"

#include "Soc.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstring>

namespace sim {

namespace {

// NAND controller offsets
constexpr uint32_t kNandCtrl = 0x20, kNandCmd = 0x24, kNandTiming0 = 0x28, kNandStatus = 0x40, kNandId = 0x44,
                   kNandCopyAddr = 0x48, kNandInt = 0x50, kNandExtCtrl = 0x5C, kNandId5 = 0x60;
// FIO offsets
constexpr uint32_t kFioCtrl = 0x00, kFioStatus = 0x04, kFioDmaCtrl = 0x80, kFioDmaAddr = 0x84, kFioDmaStatus = 0x8C,
                   kFioDsmCtrl = 0xA0, kFioEccRpt = 0xA4;
// Flash DMA offsets
constexpr uint32_t kSpareCount = 0x200, kSpareSrc = 0x204, kSpareDest = 0x208, kSpareStatus = 0x20C,
                   kSpareDesc = 0x280, kMainCtrl = 0x300, kMainSrc = 0x304, kMainDest = 0x308, kMainStatus = 0x30C,
                   kMainDesc = 0x380, kFdmaDsm = 0x3A0, kIrqStatus = 0x3F0;

// Control word bits
constexpr uint32_t kCtrlWriteProtect = 1u << 9, kCtrlReadIdFour = 1u << 23, kCtrlSpareEnable = 1u << 26;
constexpr uint32_t kExtReadIdFive = 1u << 23;
constexpr uint32_t kFioEcc = 1u << 2, kFioBch8 = 1u << 5, kFioBch = 1u << 6;
constexpr uint32_t kDmaEnable = 1u << 31, kDmaReadMem = 1u << 30;
constexpr uint32_t kFioDmaDone = 1u << 24, kFioAddrError = 1u << 25, kFioReadError = 1u << 26;
constexpr uint32_t kChDone = 1u << 22, kChBusError = 1u << 25, kChDescDone = 1u << 27;
constexpr uint32_t kDescReadMem = 1u << 22, kDescWriteMem = 1u << 23;
constexpr uint32_t kEccFailed = 1u << 30, kEccCorrected = 1u << 31;

// The blocks' registers. NAND controller: Ctrl, Command, the six timing
// words, Status and ID (read-only), CopyAddr, Length, Interrupt, the read
// and program command words, ExtCtrl, ID5 (read-only).
constexpr RegSpan kNandRegs[] = {{0x20, 8, false}, {0x40, 2, true}, {0x48, 6, false}, {0x60, 1, true}};
// FIO: FioCtrl, FioStatus, DmaCtrl, DmaAddr, DmaStatus, DsmCtrl, EccRpt.
constexpr RegSpan kFioRegs[] = {{0x00, 2, false}, {0x80, 2, false}, {0x8C, 1, false}, {0xA0, 2, false}};
// Flash DMA: the spare channel's four words and descriptor address, the main
// channel's, DsmCtrl and the channel's interrupt status (read-only).
constexpr RegSpan kFdmaRegs[] = {{0x200, 4, false}, {0x280, 1, false}, {0x300, 4, false},
                                 {0x380, 1, false}, {0x3A0, 1, false}, {0x3F0, 1, true}};

// I2S: the 24-bit mux mode word.
constexpr RegSpan kI2sRegs[] = {{0x50, 1, false}};

// Polls of a done flag with nothing in flight that would set it, before the model gives up.
constexpr uint32_t kMaxIdlePolls = 10000;

struct Desc {
    uint32_t src, dest, next, status, size, ctrl;
};
static_assert(sizeof(Desc) == 24, "descriptor layout");

} // namespace

class FlashCtrl::NandDev final : public Device {
public:
    explicit NandDev(FlashCtrl &c) : Device(kNandRegs), c_(c) {}
    const char *name() const override { return "NAND controller"; }
    uint32_t read32(uint32_t off) override { return c_.nandRead(off); }
    void write32(uint32_t off, uint32_t v) override { c_.nandWrite(off, v); }

private:
    FlashCtrl &c_;
};

class FlashCtrl::FioDev final : public Device {
public:
    explicit FioDev(FlashCtrl &c) : Device(kFioRegs), c_(c) {}
    const char *name() const override { return "flash I/O controller"; }
    uint32_t read32(uint32_t off) override { return c_.fioRead(off); }
    void write32(uint32_t off, uint32_t v) override { c_.fioWrite(off, v); }

private:
    FlashCtrl &c_;
};

class FlashCtrl::FdmaDev final : public Device {
public:
    explicit FdmaDev(FlashCtrl &c) : Device(kFdmaRegs), c_(c) {}
    const char *name() const override { return "flash DMA engine"; }
    uint32_t read32(uint32_t off) override { return c_.fdmaRead(off); }
    void write32(uint32_t off, uint32_t v) override { c_.fdmaWrite(off, v); }

private:
    FlashCtrl &c_;
};

FlashCtrl::FlashCtrl(Soc &soc)
    : soc_(soc), chip_(soc), nandDev_(std::make_unique<NandDev>(*this)), fioDev_(std::make_unique<FioDev>(*this)),
      fdmaDev_(std::make_unique<FdmaDev>(*this)), i2s_("I2S", 0x100, kI2sRegs)
{
    ecc_ = makePageEcc(chip_.geometry().mainBytes, chip_.geometry().spareBytes);
    // As the boot ROM leaves it: flash DMA burst and DMA boot select on.
    i2s_.set(0x50, 0x0000000Au);
}

FlashCtrl::~FlashCtrl() = default;

void FlashCtrl::attach(Bus &bus)
{
    bus.attach(kFioBase, 0x100, fioDev_.get());
    bus.attach(kNandBase, 0x100, nandDev_.get());
    bus.attach(kFdmaBase, 0x400, fdmaDev_.get());
    bus.attach(kI2sBase, i2s_.size(), &i2s_);
}

bool FlashCtrl::configure(const NandConfig &cfg, std::string &err)
{
    if (!chip_.configure(cfg, err))
        return false;
    ecc_ = makePageEcc(cfg.geometry.mainBytes, cfg.geometry.spareBytes);
    transfers_ = 0;
    log_.clear();
    return true;
}

bool FlashCtrl::error(const char *fmt, ...)
{
    char buf[224];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    soc_.modelError("%s (trace position %" PRIu64 ")", buf, soc_.trace().count());
    return false;
}

bool FlashCtrl::busy()
{
    if (busyLeft_ == 0)
        return false;
    --busyLeft_;
    return true;
}

void FlashCtrl::opBegin() { opAt_ = std::max(soc_.clock().now(), doneAt_); }

void FlashCtrl::opPhase(TimeCause cause, uint64_t ps)
{
    soc_.clock().busy(cause, opAt_, opAt_ + ps);
    opAt_ += ps;
}

void FlashCtrl::waitDone() { soc_.clock().waitUntil(doneAt_, TimeCause::Bus); }

uint32_t FlashCtrl::timingField(int reg, int byte) const
{
    uint32_t c = (timing_[reg] >> (8 * byte)) & 0xFFu;
    return c ? c : 1;
}

// Timing2: TRR 7-0, TWB 15-8, TWH 23-16, TWP 31-24; Timing3: TReh 23-16,
// TRP 31-24; Timing4: TWhr 15-8.
double FlashCtrl::writeCyclePs() const
{
    return double(cyclesToPs(timingField(2, 3) + timingField(2, 2), soc_.coreClockHz()));
}

double FlashCtrl::readCyclePs() const
{
    return double(cyclesToPs(timingField(3, 3) + timingField(3, 2), soc_.coreClockHz()));
}

uint64_t FlashCtrl::fieldPs(int reg, int byte) const { return cyclesToPs(timingField(reg, byte), soc_.coreClockHz()); }

uint64_t FlashCtrl::cmdAddrPs(uint32_t commands, uint32_t addrCycles) const
{
    return uint64_t(writeCyclePs()) * (commands + addrCycles) + fieldPs(2, 1);
}

uint64_t FlashCtrl::statusReadPs() const { return uint64_t(writeCyclePs() + readCyclePs()) + fieldPs(4, 1); }

void FlashCtrl::polled(bool idle, const char *what)
{
    if (!idle) {
        idlePolls_ = 0;
        return;
    }
    if (++idlePolls_ > kMaxIdlePolls)
        error("%s polled %u times with nothing in flight that would set it", what, kMaxIdlePolls);
}

uint32_t FlashCtrl::nandReg(uint32_t off) const
{
    switch (off) {
    case kNandCtrl: return ctrl_;
    case kNandCmd: return cmd_ & (busyLeft_ || soc_.clock().now() < doneAt_ ? ~0u : ~0xFu);
    case kNandStatus: return status_;
    case kNandId: return id_;
    case kNandInt: return cmdDone_ && soc_.clock().now() >= doneAt_ ? 1u : 0u;
    case kNandExtCtrl: return ext_;
    case kNandId5: return id5_;
    default:
        if (off >= kNandTiming0 && off < kNandTiming0 + 24)
            return timing_[(off - kNandTiming0) / 4];
        return 0;
    }
}

uint32_t FlashCtrl::nandRead(uint32_t off)
{
    switch (off) {
    case kNandCmd:
        // The code field reads 0 again once the command has finished.
        waitDone();
        return busy() ? cmd_ : cmd_ & ~0xFu;
    case kNandInt: {
        if (cmdDone_)
            waitDone();
        bool done = !busy() && cmdDone_;
        polled(!done && busyLeft_ == 0, "NAND command-done flag");
        return done ? 1u : 0u;
    }
    default:
        break;
    }
    if (off < kNandCtrl || (off >= kNandCopyAddr && off < kNandInt) || off == 0x54 || off == 0x58) {
        auto it = nandOther_.find(off);
        return it == nandOther_.end() ? 0 : it->second;
    }
    if (off > kNandId5) {
        error("read of NAND controller offset 0x%02X, which holds no register", off);
        return 0;
    }
    return nandReg(off);
}

void FlashCtrl::nandWrite(uint32_t off, uint32_t v)
{
    wrote();
    switch (off) {
    case kNandCtrl: ctrl_ = v; return;
    case kNandCmd:
        if ((v & 0xFu) != 0)
            command(v);
        else
            cmd_ = v;
        return;
    case kNandStatus:
    case kNandId:
    case kNandId5:
        error("write of 0x%08X to a read-only NAND register at offset 0x%02X", v, off);
        return;
    case kNandInt:
        if ((v & 1u) == 0)
            cmdDone_ = false;
        return;
    case kNandExtCtrl: ext_ = v; return;
    default:
        break;
    }
    if (off >= kNandTiming0 && off < kNandTiming0 + 24) {
        timing_[(off - kNandTiming0) / 4] = v;
        return;
    }
    if (off < kNandCtrl || (off >= kNandCopyAddr && off < kNandInt) || off == 0x54 || off == 0x58) {
        nandOther_[off] = v;
        return;
    }
    error("write of 0x%08X to NAND controller offset 0x%02X, which holds no register", v, off);
}

void FlashCtrl::command(uint32_t v)
{
    const NandGeometry &g = chip_.geometry();
    cmd_ = v;
    opBegin();
    switch (v & 0xFu) {
    case 0x2:
        chip_.reset();
        status_ = chip_.status();
        opPhase(TimeCause::Bus, cmdAddrPs(1, 0));
        opPhase(TimeCause::Array, uint64_t(g.times.resetNs) * 1000);
        break;
    case 0xA: {
        id_ = uint32_t(g.id[0]) << 24 | uint32_t(g.id[1]) << 16 | uint32_t(g.id[2]) << 8 | g.id[3];
        uint32_t n = 4;
        if (!(ctrl_ & kCtrlReadIdFour) && (ext_ & kExtReadIdFive)) {
            id5_ = g.id[4];
            n = 5;
        }
        // Command, one address cycle, tWHR, the ID bytes.
        opPhase(TimeCause::Bus, uint64_t(2 * writeCyclePs() + n * readCyclePs()) + fieldPs(4, 1));
        break;
    }
    case 0x9: {
        if (!dmaAddrSet_) {
            error("block erase started without a DmaAddr write");
            return;
        }
        if ((dmaAddr_ & ~0xFu) != (v & ~0xFu)) {
            error("block erase address 0x%08X in Command does not match DmaAddr 0x%08X", v & ~0xFu, dmaAddr_);
            return;
        }
        dmaAddrSet_ = false;
        uint64_t addr = (uint64_t((ctrl_ >> 28) & 3u) << 32) | dmaAddr_;
        uint64_t block = addr / (uint64_t(g.mainBytes) * g.pagesPerBlock);
        if (block >= g.blocks) {
            error("block erase at flash address 0x%" PRIX64 ", beyond the last block", addr);
            return;
        }
        if (!chip_.erase(static_cast<uint32_t>(block), (ctrl_ & kCtrlWriteProtect) != 0))
            return;   // power cut
        uint8_t s = chip_.status();
        opPhase(TimeCause::Bus, cmdAddrPs(2, rowCycles()));
        if (s & NandChip::kStatusNotProtected)   // a refused erase does not reach the array
            opPhase(TimeCause::Array, uint64_t(g.times.blockEraseNs) * 1000);
        opPhase(TimeCause::Bus, statusReadPs());
        status_ = s | ((s & NandChip::kStatusFail) || !(s & NandChip::kStatusNotProtected) ? 0x80000000u : 0u);
        break;
    }
    default:
        error("NAND command code 0x%X is not one this controller runs", v & 0xFu);
        return;
    }
    opEnd();
    cmdDone_ = true;
    busyLeft_ = busyPolls_;
}

uint32_t FlashCtrl::fioReg(uint32_t off) const
{
    switch (off) {
    case kFioCtrl: return fioCtrl_;
    case kFioStatus: return fioStatus_;
    case kFioDmaCtrl: return dmaCtrl_;
    case kFioDmaAddr: return dmaAddr_;
    case kFioDmaStatus: return dmaStatus_;
    case kFioDsmCtrl: return fioDsm_;
    case kFioEccRpt: return eccRpt_;
    default: return 0;
    }
}

void FlashCtrl::setFioReg(uint32_t off, uint32_t v)
{
    switch (off) {
    case kFioCtrl: fioCtrl_ = v; break;
    case kFioDmaStatus: dmaStatus_ = v; break;
    case kFioDsmCtrl: fioDsm_ = v; break;
    case kFioEccRpt: eccRpt_ = v; break;
    default: break;
    }
}

static bool fioOffsetValid(uint32_t off)
{
    return off == kFioCtrl || off == kFioStatus || off == kFioDmaCtrl || off == kFioDmaAddr || off == kFioDmaStatus ||
           off == kFioDsmCtrl || off == kFioEccRpt;
}

uint32_t FlashCtrl::fioRead(uint32_t off)
{
    if (!fioOffsetValid(off)) {
        error("read of flash I/O controller offset 0x%02X, which holds no register", off);
        return 0;
    }
    return fioReg(off);
}

void FlashCtrl::fioWrite(uint32_t off, uint32_t v)
{
    wrote();
    switch (off) {
    case kFioCtrl: fioCtrl_ = v; return;
    case kFioStatus: fioStatus_ = v; return;
    case kFioDmaCtrl:
        dmaCtrl_ = v;
        if (v & kDmaEnable)
            transfer(v);
        return;
    case kFioDmaAddr:
        dmaAddr_ = v;
        dmaAddrSet_ = true;
        return;
    case kFioDmaStatus: dmaStatus_ = v; return;
    case kFioDsmCtrl: fioDsm_ = v; return;
    case kFioEccRpt: eccRpt_ = v; return;
    default:
        error("write of 0x%08X to flash I/O controller offset 0x%02X, which holds no register", v, off);
    }
}

uint32_t FlashCtrl::fdmaReg(uint32_t off) const
{
    switch (off) {
    case kSpareCount: return spareCount_;
    case kSpareSrc: return spareSrc_;
    case kSpareDest: return spareDest_;
    case kSpareStatus: return spareStatus_;
    case kSpareDesc: return spareDesc_;
    case kMainCtrl: return mainCtrl_;
    case kMainSrc: return mainSrc_;
    case kMainDest: return mainDest_;
    case kMainStatus: return mainStatus_;
    case kMainDesc: return mainDesc_;
    case kFdmaDsm: return fdmaDsm_;
    case kIrqStatus: return irqPending_ && soc_.clock().now() >= doneAt_ ? 1u : 0u;
    default: return 0xFFFFFFFFu;
    }
}

uint32_t FlashCtrl::fdmaRead(uint32_t off)
{
    if (off == kIrqStatus) {
        if (irqPending_)
            waitDone();
        bool pending = !busy() && irqPending_;
        polled(!pending && busyLeft_ == 0, "flash DMA channel 0 interrupt status");
        return pending ? 1u : 0u;
    }
    uint32_t v = fdmaReg(off);
    if (v == 0xFFFFFFFFu && off != kMainStatus && off != kSpareStatus)
        error("read of flash DMA engine offset 0x%03X, which holds no register", off);
    return v;
}

void FlashCtrl::fdmaWrite(uint32_t off, uint32_t v)
{
    wrote();
    switch (off) {
    case kSpareCount: spareCount_ = v; return;
    case kSpareSrc: spareSrc_ = v; return;
    case kSpareDest: spareDest_ = v; return;
    case kSpareStatus:
    case kMainStatus:
        (off == kMainStatus ? mainStatus_ : spareStatus_) = v;
        // The channel's interrupt drops once both status registers are clear.
        if (mainStatus_ == 0 && spareStatus_ == 0)
            irqPending_ = false;
        return;
    case kSpareDesc: spareDesc_ = v; return;
    case kMainDesc: mainDesc_ = v; return;
    case kMainSrc: mainSrc_ = v; return;
    case kMainDest: mainDest_ = v; return;
    case kFdmaDsm: fdmaDsm_ = v; return;
    case kMainCtrl:
        mainCtrl_ = v;
        if (v & (1u << 31)) {
            if (!(v & (1u << 30))) {
                error("flash DMA started without descriptor mode (Main.Ctrl 0x%08X)", v);
                return;
            }
            if (mainDesc_ == 0 || spareDesc_ == 0) {
                error("flash DMA started without both descriptor addresses");
                return;
            }
            fdmaArmed_ = true;
        }
        return;
    case kIrqStatus:
        error("write of 0x%08X to the flash DMA interrupt status, which is read-only", v);
        return;
    default:
        error("write of 0x%08X to flash DMA engine offset 0x%03X, which holds no register", v, off);
    }
}

void FlashCtrl::transfer(uint32_t dmaCtrl)
{
    const NandGeometry &g = chip_.geometry();
    Memory &mem = soc_.mem();
    bool program = (dmaCtrl & kDmaReadMem) != 0;
    uint32_t count = dmaCtrl & 0x3FFFFFu;

    if (!dmaAddrSet_) {
        error("page transfer started without a DmaAddr write");
        return;
    }
    if (!fdmaArmed_) {
        error("page transfer started before the flash DMA engine was started (Main.Ctrl)");
        return;
    }
    if (!(fioDsm_ & 0x80000000u)) {
        error("one-buffer page transfers are not modelled (FIO DsmCtrl 0x%08X)", fioDsm_);
        return;
    }
    if (fdmaDsm_ != fioDsm_) {
        error("split-mode words differ: FIO DsmCtrl 0x%08X, flash DMA DsmCtrl 0x%08X", fioDsm_, fdmaDsm_);
        return;
    }
    uint32_t spareJump = fioDsm_ & 0xFu, mainJump = (fioDsm_ >> 4) & 0xFu;
    if ((1u << mainJump) != 512 || (1u << spareJump) != g.spareBytes / g.sectorsPerPage()) {
        error("split-mode word 0x%08X does not fit sectors of 512 + %u bytes", fioDsm_,
              g.spareBytes / g.sectorsPerPage());
        return;
    }
    if (!(ctrl_ & kCtrlSpareEnable)) {
        error("split page transfer with SpareEnable clear in Ctrl 0x%08X", ctrl_);
        return;
    }
    Desc md{}, sd{};
    if (!mem.read(mainDesc_, &md, sizeof md) || !mem.read(spareDesc_, &sd, sizeof sd)) {
        error("descriptor at 0x%08X or 0x%08X is not in memory", mainDesc_, spareDesc_);
        return;
    }
    if (md.next != 0 || sd.next != 0) {
        error("descriptor chains are not modelled");
        return;
    }
    uint32_t mainFlash = program ? md.dest : md.src, spareFlash = program ? sd.dest : sd.src;
    uint32_t mainMem = program ? md.src : md.dest, spareMem = program ? sd.src : sd.dest;
    if (mainFlash != kWindow || spareFlash != kWindow) {
        error("%s descriptors give 0x%08X and 0x%08X as the flash side, not the data window 0x%08X",
              program ? "program" : "read", mainFlash, spareFlash, kWindow);
        return;
    }
    uint32_t dir = md.ctrl & (kDescReadMem | kDescWriteMem);
    if (dir != (program ? kDescReadMem : kDescWriteMem)) {
        error("main descriptor control 0x%08X does not match a %s", md.ctrl, program ? "program" : "read");
        return;
    }
    uint32_t M = md.size, S = sd.size;
    if (M == 0 || M % g.mainBytes != 0 || S % g.spareBytes != 0 || M / g.mainBytes != S / g.spareBytes) {
        error("descriptor sizes %u + %u are not the same whole number of pages of %u + %u bytes", M, S, g.mainBytes,
              g.spareBytes);
        return;
    }
    if (((M + S) & 0x3FFFFFu) != count) {
        error("FIO byte count %u does not match the descriptors (%u + %u)", count, M, S);
        return;
    }
    uint64_t addr = (uint64_t((ctrl_ >> 28) & 3u) << 32) | dmaAddr_;
    uint32_t pages = M / g.mainBytes;
    if (addr % g.mainBytes != 0 || addr / g.mainBytes + pages > g.pages()) {
        error("flash address 0x%" PRIX64 " for %u pages is not a page boundary inside the chip", addr, pages);
        return;
    }
    uint32_t page = static_cast<uint32_t>(addr / g.mainBytes);
    int t = 0;
    if (fioCtrl_ & kFioEcc) {
        if (!(fioCtrl_ & kFioBch)) {
            error("ECC without BCH is not modelled (FioCtrl 0x%08X)", fioCtrl_);
            return;
        }
        t = (fioCtrl_ & kFioBch8) ? 8 : 6;
        if (!ecc_) {
            error("ECC on a page geometry the BCH code does not support");
            return;
        }
    }

    dmaAddrSet_ = false;
    fdmaArmed_ = false;
    ++transfers_;
    const DmaFault *fault = nullptr;
    for (const DmaFault &d : chip_.config().faults.dmaErrors)
        if (d.transfer == transfers_)
            fault = &d;

    uint32_t rpt = 0;
    int firstBad = -1, firstCorrected = -1;
    bool failed = false;
    std::vector<uint8_t> &raw = page_;
    raw.resize(g.pageBytes());
    const uint32_t addrCycles = columnCycles() + rowCycles();
    const double byteCycle = program ? writeCyclePs() : readCyclePs();
    const uint64_t pageDataPs = uint64_t(byteCycle * g.pageBytes());
    opBegin();
    if (fault)
        opPhase(TimeCause::Bus, cmdAddrPs(2, addrCycles));   // no data moves
    for (uint32_t i = 0; i < pages && !fault; ++i) {
        uint32_t mAddr = mainMem + i * g.mainBytes, sAddr = spareMem + i * g.spareBytes;
        if (!program) {
            chip_.read(page + i, raw.data());
            opPhase(TimeCause::Bus, cmdAddrPs(2, addrCycles));
            opPhase(TimeCause::Array, uint64_t(g.times.pageReadNs) * 1000);
            opPhase(TimeCause::Bus, fieldPs(2, 0) + pageDataPs);   // tRR, the data out
            busBytes_ += g.pageBytes();
            busDataPs_ += pageDataPs;
            if (t) {
                int bits[PageEcc::kMaxSectors];
                int n = ecc_->decode(t, raw.data(), raw.data() + g.mainBytes, bits);
                for (int s = 0; s < n; ++s) {
                    int idx = static_cast<int>(i) * n + s;
                    if (bits[s] < 0 && firstBad < 0)
                        firstBad = idx;
                    if (bits[s] > 0 && firstCorrected < 0)
                        firstCorrected = idx;
                }
            }
            if (!mem.write(mAddr, raw.data(), g.mainBytes) || !mem.write(sAddr, raw.data() + g.mainBytes, g.spareBytes)) {
                error("read target 0x%08X or 0x%08X is not in memory", mAddr, sAddr);
                return;
            }
        } else {
            if (!mem.read(mAddr, raw.data(), g.mainBytes) || !mem.read(sAddr, raw.data() + g.mainBytes, g.spareBytes)) {
                error("program source 0x%08X or 0x%08X is not in memory", mAddr, sAddr);
                return;
            }
            if (t)
                ecc_->encode(t, raw.data(), raw.data() + g.mainBytes);
            if (failed)
                continue;   // the chip stops at the first failing page
            if (!chip_.program(page + i, raw.data(), (ctrl_ & kCtrlWriteProtect) != 0))
                return;     // power cut
            uint8_t s = chip_.status();
            failed = (s & NandChip::kStatusFail) || !(s & NandChip::kStatusNotProtected);
            opPhase(TimeCause::Bus, cmdAddrPs(2, addrCycles) + pageDataPs);
            busBytes_ += g.pageBytes();
            busDataPs_ += pageDataPs;
            if (s & NandChip::kStatusNotProtected)   // a refused program does not reach the array
                opPhase(TimeCause::Array, uint64_t(g.times.pageProgramNs) * 1000);
            opPhase(TimeCause::Bus, statusReadPs());
        }
    }

    opEnd();
    if (program) {
        uint8_t s = chip_.status();
        status_ = s | (failed ? 0x80000000u : 0u);
    }
    if (firstBad >= 0)
        rpt = kEccFailed | (uint32_t(firstBad) & 0x7FFFu);
    else if (firstCorrected >= 0)
        rpt = uint32_t(firstCorrected) & 0x7FFFu;
    if (firstCorrected >= 0)
        rpt |= kEccCorrected;
    eccRpt_ = rpt;

    dmaStatus_ = kFioDmaDone | ((M + S) & 0x3FFFFFu);
    mainStatus_ = kChDone | kChDescDone | (M & 0x3FFFFFu);
    spareStatus_ = kChDone | kChDescDone | (S & 0x3FFFFFu);
    if (fault) {
        dmaStatus_ = kFioDmaDone | (fault->kind == DmaFault::Read ? kFioReadError : kFioAddrError);
        spareStatus_ |= kChBusError;
    }
    if ((md.status && !mem.write32(md.status, mainStatus_)) || (sd.status && !mem.write32(sd.status, spareStatus_))) {
        error("descriptor report word 0x%08X or 0x%08X is not in memory", md.status, sd.status);
        return;
    }
    irqPending_ = true;
    cmdDone_ = true;
    busyLeft_ = busyPolls_;

    if (keepLog_) {
        FlashTransfer x;
        x.program = program;
        x.page = page;
        x.pages = pages;
        x.mainAddr = mainMem;
        x.spareAddr = spareMem;
        x.mainLen = M;
        x.spareLen = S;
        x.eccBits = t;
        x.eccRpt = rpt;
        x.traceIndex = soc_.trace().count();
        x.cacheOpIndex = soc_.cpu().cacheOpCount;
        log_.push_back(x);
    }
}

} // namespace sim
