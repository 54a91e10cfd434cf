#include "SimTransfer.h"

#include "SimFio.h"
#include "Soc.h"

#include <cinttypes>

namespace sim {

// The flash side of both descriptors: the data window of the controller.
static constexpr uint32_t kDataWindow = 0xE0000000u;
// The main bytes of one ECC sector.
static constexpr uint32_t kSectorBytes = 512;

// The engine's memory accesses. A refused one ends the run with a model error
// that names what was accessed and the one address that refused, and says
// why: a write to read-only memory, or no memory at all.
static bool readOrRefuse(FlashCtrl &path, Memory &mem, const char *what, uint32_t addr, void *dst, size_t len)
{
    if (mem.read(addr, dst, len))
        return true;
    path.error("%s 0x%08X is not in memory", what, addr);
    return false;
}

static bool writeOrRefuse(FlashCtrl &path, Memory &mem, const char *what, uint32_t addr, const void *src, size_t len)
{
    if (mem.write(addr, src, len))
        return true;
    path.error("%s 0x%08X %s", what, addr, mem.readOnly(addr, len) ? "is read-only memory" : "is not in memory");
    return false;
}

// The blocks are set up for a split-mode page transfer: the FIO's DMA address
// written, the flash DMA engine started, both split-mode words alike and
// fitting the page's sectors, the spare area enabled in the NAND controller.
bool TransferEngine::checkSetup()
{
    const NandGeometry &g = path_.chip().geometry();
    const FioCtrl &fio = path_.fio();
    const FlashDma &fdma = path_.fdma();
    const NandCtrl &nand = path_.nand();

    if (!fio.dmaAddrSet()) {
        path_.error("page transfer started without a DmaAddr write");
        return false;
    }
    if (!fdma.armed()) {
        path_.error("page transfer started before the flash DMA engine was started (Main.Ctrl)");
        return false;
    }
    const uint32_t dsm = fio.dsmCtrl();
    if (!(dsm & FioCtrl::kDsmSplit)) {
        path_.error("one-buffer page transfers are not modelled (FIO DsmCtrl 0x%08X)", dsm);
        return false;
    }
    if (fdma.dsmCtrl() != dsm) {
        path_.error("split-mode words differ: FIO DsmCtrl 0x%08X, flash DMA DsmCtrl 0x%08X", dsm, fdma.dsmCtrl());
        return false;
    }
    const uint32_t spareJump = (dsm >> FioCtrl::kDsmSpareJumpShift) & FioCtrl::kDsmJumpMask;
    const uint32_t mainJump = (dsm >> FioCtrl::kDsmMainJumpShift) & FioCtrl::kDsmJumpMask;
    const uint32_t spareSector = g.spareBytes / g.sectorsPerPage();
    if ((1u << mainJump) != kSectorBytes || (1u << spareJump) != spareSector) {
        path_.error("split-mode word 0x%08X does not fit sectors of %u + %u bytes", dsm, kSectorBytes, spareSector);
        return false;
    }
    if (!nand.spareEnabled()) {
        path_.error("split page transfer with SpareEnable clear in Ctrl 0x%08X", nand.ctrl());
        return false;
    }
    return true;
}

// The two descriptors, read from memory into the plan: single ones, the data
// window on their flash side, the main one's direction that of the transfer,
// sizes of the same whole number of pages, their sum the FIO's byte count.
bool TransferEngine::readDescriptors(uint32_t dmaCtrl, Plan &p)
{
    const NandGeometry &g = path_.chip().geometry();
    const FlashDma &fdma = path_.fdma();
    const uint32_t count = dmaCtrl & FioCtrl::kDmaCountMask;
    Memory &mem = path_.soc().mem();

    if (!readOrRefuse(path_, mem, "descriptor at", fdma.mainDesc(), &p.main, sizeof p.main) ||
        !readOrRefuse(path_, mem, "descriptor at", fdma.spareDesc(), &p.spare, sizeof p.spare))
        return false;
    if (p.main.next != 0 || p.spare.next != 0) {
        path_.error("descriptor chains are not modelled");
        return false;
    }
    const char *kind = p.program ? "program" : "read";
    uint32_t mainFlash = p.program ? p.main.dest : p.main.src, spareFlash = p.program ? p.spare.dest : p.spare.src;
    p.mainMem = p.program ? p.main.src : p.main.dest;
    p.spareMem = p.program ? p.spare.src : p.spare.dest;
    if (mainFlash != kDataWindow || spareFlash != kDataWindow) {
        path_.error("%s descriptors give 0x%08X and 0x%08X as the flash side, not the data window 0x%08X", kind,
                    mainFlash, spareFlash, kDataWindow);
        return false;
    }
    uint32_t dir = p.main.ctrl & (FlashDma::kDescReadMem | FlashDma::kDescWriteMem);
    if (dir != (p.program ? FlashDma::kDescReadMem : FlashDma::kDescWriteMem)) {
        path_.error("main descriptor control 0x%08X does not match a %s", p.main.ctrl, kind);
        return false;
    }
    p.mainLen = p.main.size;
    p.spareLen = p.spare.size;
    if (p.mainLen == 0 || p.mainLen % g.mainBytes != 0 || p.spareLen % g.spareBytes != 0 ||
        p.mainLen / g.mainBytes != p.spareLen / g.spareBytes) {
        path_.error("descriptor sizes %u + %u are not the same whole number of pages of %u + %u bytes", p.mainLen,
                    p.spareLen, g.mainBytes, g.spareBytes);
        return false;
    }
    if (((p.mainLen + p.spareLen) & FioCtrl::kDmaCountMask) != count) {
        path_.error("FIO byte count %u does not match the descriptors (%u + %u)", count, p.mainLen, p.spareLen);
        return false;
    }
    p.pages = p.mainLen / g.mainBytes;
    return true;
}

// Where on the chip the plan's pages lie, and the ECC that goes with them: a
// page boundary with all the pages inside the chip, ECC only as BCH and only
// on a geometry the code supports.
bool TransferEngine::placePages(Plan &p)
{
    const NandGeometry &g = path_.chip().geometry();
    const FioCtrl &fio = path_.fio();

    uint64_t addr = path_.nand().flashAddr(fio.dmaAddr());
    if (addr % g.mainBytes != 0 || addr / g.mainBytes + p.pages > g.pages()) {
        path_.error("flash address 0x%" PRIX64 " for %u pages is not a page boundary inside the chip", addr, p.pages);
        return false;
    }
    p.page = static_cast<uint32_t>(addr / g.mainBytes);
    const uint32_t fioCtrl = fio.ctrl();
    if (fioCtrl & FioCtrl::kCtrlEcc) {
        if (!(fioCtrl & FioCtrl::kCtrlBch)) {
            path_.error("ECC without BCH is not modelled (FioCtrl 0x%08X)", fioCtrl);
            return false;
        }
        p.eccBits = (fioCtrl & FioCtrl::kCtrlBch8) ? 8 : 6;
        if (!path_.ecc()) {
            path_.error("ECC on a page geometry the BCH code does not support");
            return false;
        }
    }
    return true;
}

std::optional<TransferEngine::Plan> TransferEngine::plan(uint32_t dmaCtrl)
{
    Plan p;
    p.program = (dmaCtrl & FioCtrl::kDmaReadMem) != 0;
    if (!checkSetup() || !readDescriptors(dmaCtrl, p) || !placePages(p))
        return std::nullopt;
    return p;
}

TransferEngine::PageBus TransferEngine::pageBus(bool program) const
{
    const NandCtrl &nand = path_.nand();
    double byteCycle = program ? nand.writeCyclePs() : nand.readCyclePs();
    return {nand.cmdAddrPs(2, nand.columnCycles() + nand.rowCycles()),
            uint64_t(byteCycle * path_.chip().geometry().pageBytes())};
}

bool TransferEngine::readPages(const Plan &p, EccScan &ecc)
{
    NandChip &chip = path_.chip();
    const NandGeometry &g = chip.geometry();
    Memory &mem = path_.soc().mem();
    const PageBus bus = pageBus(false);
    for (uint32_t i = 0; i < p.pages; ++i) {
        uint32_t mAddr = p.mainMem + i * g.mainBytes, sAddr = p.spareMem + i * g.spareBytes;
        chip.read(p.page + i, page_.data());
        path_.opPhase(TimeCause::Bus, bus.cmdAddrPs);
        path_.opPhase(TimeCause::Array, uint64_t(g.times.pageReadNs) * 1000);
        path_.opPhase(TimeCause::Bus, path_.nand().readyToReadPs() + bus.dataPs);   // tRR, the data out
        path_.countBusData(g.pageBytes(), bus.dataPs);
        if (p.eccBits) {
            int bits[PageEcc::kMaxSectors];
            int n = path_.ecc()->decode(p.eccBits, page_.data(), page_.data() + g.mainBytes, bits);
            for (int s = 0; s < n; ++s) {
                int idx = static_cast<int>(i) * n + s;
                if (bits[s] < 0 && ecc.firstBad < 0)
                    ecc.firstBad = idx;
                if (bits[s] > 0 && ecc.firstCorrected < 0)
                    ecc.firstCorrected = idx;
            }
        }
        if (!writeOrRefuse(path_, mem, "read target", mAddr, page_.data(), g.mainBytes) ||
            !writeOrRefuse(path_, mem, "read target", sAddr, page_.data() + g.mainBytes, g.spareBytes))
            return false;
    }
    return true;
}

bool TransferEngine::programPages(const Plan &p, bool &failed)
{
    NandChip &chip = path_.chip();
    const NandGeometry &g = chip.geometry();
    const NandCtrl &nand = path_.nand();
    Memory &mem = path_.soc().mem();
    const PageBus bus = pageBus(true);
    for (uint32_t i = 0; i < p.pages; ++i) {
        uint32_t mAddr = p.mainMem + i * g.mainBytes, sAddr = p.spareMem + i * g.spareBytes;
        if (!readOrRefuse(path_, mem, "program source", mAddr, page_.data(), g.mainBytes) ||
            !readOrRefuse(path_, mem, "program source", sAddr, page_.data() + g.mainBytes, g.spareBytes))
            return false;
        if (p.eccBits)
            path_.ecc()->encode(p.eccBits, page_.data(), page_.data() + g.mainBytes);
        if (!chip.program(p.page + i, page_.data(), nand.writeProtect()))
            return false;   // power cut
        uint8_t s = chip.status();
        failed = NandChip::opFailed(s);
        path_.opPhase(TimeCause::Bus, bus.cmdAddrPs + bus.dataPs);
        path_.countBusData(g.pageBytes(), bus.dataPs);
        if (s & NandChip::kStatusNotProtected)   // a refused program does not reach the array
            path_.opPhase(TimeCause::Array, uint64_t(g.times.pageProgramNs) * 1000);
        path_.opPhase(TimeCause::Bus, nand.statusReadPs());
        if (failed)
            break;   // the chip stops at the first failing page: the pages after it are not read or sent
    }
    return true;
}

void TransferEngine::complete(const Plan &p, const EccScan &ecc, bool failed, const DmaFault *fault)
{
    path_.opEnd();
    if (p.program)
        path_.nand().setOpStatus(path_.chip().status(), failed);
    uint32_t rpt = 0;
    if (ecc.firstBad >= 0)
        rpt = FioCtrl::kEccFailed | (uint32_t(ecc.firstBad) & FioCtrl::kEccBlockMask);
    else if (ecc.firstCorrected >= 0)
        rpt = uint32_t(ecc.firstCorrected) & FioCtrl::kEccBlockMask;
    if (ecc.firstCorrected >= 0)
        rpt |= FioCtrl::kEccCorrected;

    // The byte counts of the FIO DMA status and of both descriptors' report
    // words describe the request, as the transfer record's page count does:
    // a program that stopped at its failing page reports every page it was
    // asked for (the chip's counters and contents show what was programmed).
    // The firmware judges only the done and error bits of these words.
    const uint32_t bytes = (p.mainLen + p.spareLen) & FioCtrl::kDmaCountMask;
    uint32_t dmaStatus = FioCtrl::kDmaDone | bytes;
    const uint32_t chDone = FlashDma::kChDone | FlashDma::kChDescDone;
    uint32_t mainStatus = chDone | (p.mainLen & FlashDma::kChCountMask);
    uint32_t spareStatus = chDone | (p.spareLen & FlashDma::kChCountMask);
    if (fault) {
        dmaStatus = FioCtrl::kDmaDone | (fault->kind == DmaFault::Read ? FioCtrl::kDmaReadError : FioCtrl::kDmaAddrError);
        spareStatus |= FlashDma::kChBusError;
    }
    path_.fio().finish(dmaStatus, rpt);
    Memory &mem = path_.soc().mem();
    if ((p.main.status && !writeOrRefuse(path_, mem, "descriptor report word", p.main.status, &mainStatus, 4)) ||
        (p.spare.status && !writeOrRefuse(path_, mem, "descriptor report word", p.spare.status, &spareStatus, 4)))
        return;
    path_.fdma().finish(mainStatus, spareStatus);
    path_.nand().setCommandDone();
    path_.startBusyPolls();

    FlashTransfer x;
    x.program = p.program;
    x.page = p.page;
    x.pages = p.pages;
    x.mainAddr = p.mainMem;
    x.spareAddr = p.spareMem;
    x.mainLen = p.mainLen;
    x.spareLen = p.spareLen;
    x.eccBits = p.eccBits;
    x.eccRpt = rpt;
    x.traceIndex = path_.soc().trace().count();
    x.cacheOpIndex = path_.soc().cpu().cacheOpCount;
    path_.logTransfer(x);
}

void TransferEngine::start(uint32_t dmaCtrl)
{
    std::optional<Plan> p = plan(dmaCtrl);
    if (!p)
        return;
    path_.fio().takeDmaAddr();
    path_.fdma().disarm();
    const DmaFault *fault = path_.countTransfer();
    page_.resize(path_.chip().geometry().pageBytes());

    path_.opBegin();
    EccScan ecc;
    bool failed = false;
    if (fault)
        path_.opPhase(TimeCause::Bus, pageBus(p->program).cmdAddrPs);   // no data moves
    else if (!(p->program ? programPages(*p, failed) : readPages(*p, ecc)))
        return;
    complete(*p, ecc, failed, fault);
}

} // namespace sim
