#include "FuzzRig.h"
#include "FirmwareState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HostRun.h"
#include "SimEcc.h"
#include "ZelvNAND_AFND1G08U3.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"
#include "ZelvNonOS_NandPart.h"
#include "ZelvRTSL_DMA.h"
#include "ZelvRTSL_FIO.h"
#include "ZelvRTSL_I2S.h"

namespace fuzzrig {

ZELV_NAND_DEV_INFO_s g_devInfo;

Rig::Rig() : devInfo(g_devInfo)
{
    freshChip();
    devInfo = ZelvNAND_DevInfo;
    freshBudget();
    resetFirmware();
}

void Rig::freshChip(const sim::NandFaults &faults)
{
    sim::NandConfig cfg;
    cfg.geometry.blocks = kBlocks;
    cfg.faults = faults;
    std::string err;
    if (!soc.flash().configure(cfg, err)) {
        std::fprintf(stderr, "chip configuration: %s\n", err.c_str());
        std::abort();
    }
}

void Rig::freshBudget()
{
    soc.setAccessBudget(soc.trace().count() + 200000000ull);
}

sim::RunEnd Rig::run(const std::function<void()> &body)
{
    sim::RunEnd end = zelvhost::run(soc, body);
    if (end != sim::RunEnd::None && end != sim::RunEnd::PowerCut) {
        std::fprintf(stderr, "run ended: %s: %s\nconsole:\n%s\n", sim::runEndName(end), soc.endMessage().c_str(),
                     soc.transcript().c_str());
        std::abort();
    }
    return end;
}

int Rig::init()
{
    int ret = 1;
    run([&] {
        ZelvRTSL_I2sEnableFdma();
        ZelvRTSL_FioResetAll();
        ZelvRTSL_FioExitRandomMode();
        ret = ZelvNonOS_NandInit(&devInfo);
    });
    return ret;
}

void Rig::writePage(uint32_t block, uint32_t page, const uint8_t *main, const uint8_t *spare, bool ecc)
{
    static std::unique_ptr<sim::PageEcc> code = sim::makePageEcc(kMain, kSpare);
    std::vector<uint8_t> raw(kMain + kSpare);
    std::memcpy(raw.data(), main, kMain);
    std::memcpy(raw.data() + kMain, spare, kSpare);
    if (ecc)
        code->encode(devInfo.EccBits, raw.data(), raw.data() + kMain);
    chip().poke(block * kPages + page, raw.data());
}

void Rig::markBad(uint32_t block)
{
    std::vector<uint8_t> raw(kMain + kSpare);
    chip().peek(block * kPages, raw.data());
    raw[kMain] = 0x00;
    chip().poke(block * kPages, raw.data());
}

sim::NandFaults consumeFaults(FuzzedDataProvider &in, const std::vector<Blocks> &where)
{
    sim::NandFaults f;
    const int n = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < n; i++) {
        const uint16_t pick = in.ConsumeIntegral<uint16_t>();
        const Blocks &r = where[pick % where.size()];
        const uint32_t block = r.first + (r.count ? (pick / where.size()) % r.count : 0);
        const uint32_t after = in.ConsumeIntegralInRange<uint32_t>(0, 3);
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            f.eraseFails.push_back({block, after});
            break;
        case 1:
            f.programFails.push_back({block, -1, after});
            break;
        case 2:
            f.programFails.push_back({block, (int32_t)in.ConsumeIntegralInRange<uint32_t>(0, kPages - 1), after});
            break;
        case 3:
            f.bitFlips.push_back({block, in.ConsumeIntegralInRange<uint32_t>(0, kPages - 1),
                                  in.ConsumeIntegralInRange<uint32_t>(0, kMain / 512 - 1),
                                  in.ConsumeIntegralInRange<uint32_t>(1, 8)});
            break;
        case 4:
            f.dmaErrors.push_back({in.ConsumeIntegralInRange<uint64_t>(1, 300),
                                   in.ConsumeBool() ? sim::DmaFault::Read : sim::DmaFault::Addr});
            break;
        default:
            f.powerCutAfter = in.ConsumeIntegralInRange<int64_t>(0, 300);
            break;
        }
    }
    f.seed = in.ConsumeIntegral<uint8_t>();
    return f;
}

void resetFirmware()
{
    zelvtest::resetFirmwareState();
}

} // namespace fuzzrig

namespace fuzzrig {

struct AfterInit::Ram {
    UINT8 bbt[sizeof g_Bbt];
    int bbtExist;
    ZELV_NAND_BBT_DESC_s mainDesc, mirrDesc;
    ZELV_NAND_BBT_NEST_s bbtNest;
    ZELV_NAND_BBT_TRIED_s bbtTried;
    ZELV_NAND_MARK_NEST_s markNest;
    ZELV_NAND_FW_PART_s fwPart;
    ZELV_NAND_NFTL_PART_s nftlPart;
    ZELV_RTSL_FIO_CTRL_s fio;
    ZELV_RTSL_DMA_CTRL_s dma;
};

AfterInit::AfterInit(Rig &rig)
{
    if (rig.init() != 0) {
        std::fprintf(stderr, "bring-up failed\n");
        std::abort();
    }
    const uint32_t pages = rig.chip().geometry().pages();
    for (uint32_t i = 0; i < pages; i++) {
        if (rig.chip().isErased(i))
            continue;
        Page p{i, std::vector<uint8_t>(kMain + kSpare)};
        rig.chip().peek(i, p.raw.data());
        pages_.push_back(std::move(p));
    }
    auto ram = std::make_shared<Ram>();
    std::memcpy(ram->bbt, g_Bbt, sizeof g_Bbt);
    ram->bbtExist = BBT_EXIST;
    ram->mainDesc = g_MainBbtDesc;
    ram->mirrDesc = g_MirrBbtDesc;
    ram->bbtNest = g_BbtNest;
    ram->bbtTried = g_BbtTried;
    ram->markNest = g_NandMarkNest;
    ram->fwPart = ZelvNAND_FwPartInfo;
    ram->nftlPart = ZelvNAND_NftlPartInfo;
    std::memcpy(&ram->fio, &g_ZelvRTSL_FioCtrl, sizeof ram->fio);
    std::memcpy(&ram->dma, &ZelvRTSL_DmaCtrl, sizeof ram->dma);
    ram_ = ram;
}

void AfterInit::restore(std::unique_ptr<Rig> &bench, const sim::NandFaults &faults) const
{
    if (bench->soc.stopped()) {
        bench = std::make_unique<Rig>();
        if (bench->init() != 0)
            std::abort();
    }
    Rig &rig = *bench;
    rig.freshChip(faults);
    rig.soc.clearTranscript();   // the bench serves every input: keep only this one's output
    for (const Page &p : pages_)
        rig.chip().poke(p.index, p.raw.data());
    const Ram &ram = *ram_;
    std::memcpy(g_Bbt, ram.bbt, sizeof g_Bbt);
    BBT_EXIST = ram.bbtExist;
    g_MainBbtDesc = ram.mainDesc;
    g_MirrBbtDesc = ram.mirrDesc;
    g_BbtNest = ram.bbtNest;
    g_BbtTried = ram.bbtTried;
    g_NandMarkNest = ram.markNest;
    ZelvNAND_FwPartInfo = ram.fwPart;
    ZelvNAND_NftlPartInfo = ram.nftlPart;
    std::memcpy(&g_ZelvRTSL_FioCtrl, &ram.fio, sizeof ram.fio);
    std::memcpy(&ZelvRTSL_DmaCtrl, &ram.dma, sizeof ram.dma);
    rig.freshBudget();
}

} // namespace fuzzrig
