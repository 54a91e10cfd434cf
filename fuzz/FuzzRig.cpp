/*
 * Gives each fuzz input a simulated NAND chip and runs firmware code against it. Pages are poked
 * straight into the chip, so they must be written after freshChip, which starts from an erased
 * one. AfterInit records the written pages and the firmware's RAM after one successful init, and
 * restore lays both over a fresh chip, normally without another bring-up. Set-up failures and
 * unexpected run ends abort the process.
 */
#include "FuzzRig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimEcc.h"
#include "ZelvNAND_AFND1G08U3.h"

namespace fuzzrig {

ZELV_NAND_DEV_INFO_s g_devInfo;

Rig::Rig() : SocRig(200000000ull), devInfo(g_devInfo)
{
    freshChip();
    // devInfo is a reference, so building any rig resets the shared g_devInfo.
    devInfo = ZelvNAND_DevInfo;
}

void Rig::freshChip(const sim::NandFaults &faults)
{
    sim::NandConfig cfg;
    cfg.geometry.blocks = kBlocks;
    cfg.faults = faults;
    std::string err;
    if (!configureChip(cfg, err)) {
        std::fprintf(stderr, "chip configuration: %s\n", err.c_str());
        std::abort();
    }
}

sim::RunEnd Rig::run(const std::function<void()> &body)
{
    sim::RunEnd end = SocRig::run(body);
    if (end != sim::RunEnd::None && end != sim::RunEnd::PowerCut) {
        std::fprintf(stderr, "run ended: %s: %s\nconsole:\n%s\n", sim::runEndName(end), soc.endMessage().c_str(),
                     soc.transcript().c_str());
        std::abort();
    }
    return end;
}

int Rig::init()
{
    // Stays 1 if a power cut ends the run before bringUpNand returns, so callers see a failure.
    int ret = 1;
    run([&] { ret = zelvtest::bringUpNand(&devInfo); });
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
    // Read first so that only the first spare byte, raw[2048], changes.
    chip().peek(block * kPages, raw.data());
    raw[kMain] = 0x00;
    chip().poke(block * kPages, raw.data());
}

sim::NandFaults consumeFaults(FuzzedDataProvider &in, const std::vector<Blocks> &where)
{
    sim::NandFaults f;
    const int n = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < n; i++) {
        // One pick chooses both range and block, so where must not be empty. With ranges {960, 64}
        // and {1020, 4}, pick 131 takes the second range (131 % 2 = 1) and block 1020 + 65 % 4 =
        // 1021. A range of count 0 gives its first block.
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
            // A single value: a later power cut in the loop replaces an earlier one.
            f.powerCutAfter = in.ConsumeIntegralInRange<int64_t>(0, 300);
            break;
        }
    }
    f.seed = in.ConsumeIntegral<uint8_t>();
    return f;
}

AfterInit::AfterInit(Rig &rig)
{
    if (rig.init() != 0) {
        std::fprintf(stderr, "bring-up failed\n");
        std::abort();
    }
    const uint32_t pages = rig.chip().geometry().pages();
    for (uint32_t i = 0; i < pages; i++) {
        // Erased pages need no copy, as restore starts from an erased chip.
        if (rig.chip().isErased(i))
            continue;
        Page p{i, std::vector<uint8_t>(kMain + kSpare)};
        rig.chip().peek(i, p.raw.data());
        pages_.push_back(std::move(p));
    }
    ram_ = zelvtest::FirmwareRam::now();
}

void AfterInit::restore(std::unique_ptr<Rig> &bench, const sim::NandFaults &faults) const
{
    if (bench->soc.stopped()) {
        // The new rig is brought up on its own fault-free chip; the input's faults arrive only
        // with freshChip below.
        bench = std::make_unique<Rig>();
        if (bench->init() != 0)
            std::abort();
    }
    Rig &rig = *bench;
    rig.freshChip(faults);
    rig.soc.clearTranscript();   // the bench serves every input: keep only this one's output
    for (const Page &p : pages_)
        rig.chip().poke(p.index, p.raw.data());
    // Must follow any replacement bring-up above, which runs firmware code that changes this RAM.
    ram_.restore();
    rig.freshBudget();
}

} // namespace fuzzrig
