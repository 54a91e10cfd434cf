#include "Scenario.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace campaign {

namespace {

uint64_t splitmix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Draw {
public:
    explicit Draw(uint64_t seed) : rng_(seed) {}
    // Uniform in [lo, hi].
    uint64_t in(uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    // An index drawn by weight.
    size_t pick(std::initializer_list<unsigned> weights)
    {
        unsigned total = 0;
        for (unsigned w : weights)
            total += w;
        unsigned r = (unsigned)in(0, total - 1);
        size_t i = 0;
        for (unsigned w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        return 0;
    }
    uint64_t raw() { return rng_(); }

private:
    std::mt19937_64 rng_;
};

// Where faults land, with the reference payload on a device without bad
// blocks: the bootstrap block, the two partition-table blocks, the blocks the
// images fill (and a few past them, where data moves when blocks drop out),
// the blocks the bad-block table copies go to, the rest of the top window,
// and anywhere at all.
struct Region {
    uint32_t lo, hi;
    unsigned weight;
};
const Region kRegions[] = {
    {0, 0, 6},         // bootstrap
    {1, 2, 12},        // partition table and meta record
    {3, 4, 6},         // bootloader
    {5, 16, 8},        // SD firmware update code
    {21, 70, 10},      // system software
    {277, 320, 8},     // DSP microcode
    {341, 396, 8},     // system ROM data
    {1020, 1023, 14},  // where the bad-block table copies go
    {960, 1019, 6},    // rest of the table's search window
    {0, 1023, 4},      // anywhere
};

enum RegionId { R_BST, R_TABLE, R_BLD, R_PBA, R_SYS, R_DSP, R_ROM, R_BBT, R_WINDOW, R_ANY };

uint32_t pickBlock(Draw &d, RegionId *which = nullptr)
{
    size_t r = d.pick({kRegions[0].weight, kRegions[1].weight, kRegions[2].weight, kRegions[3].weight,
                       kRegions[4].weight, kRegions[5].weight, kRegions[6].weight, kRegions[7].weight,
                       kRegions[8].weight, kRegions[9].weight});
    if (which)
        *which = (RegionId)r;
    return (uint32_t)d.in(kRegions[r].lo, kRegions[r].hi);
}

// A page of the block that the programmer reads or writes.
uint32_t pickPage(Draw &d, RegionId r)
{
    if (r == R_TABLE)
        return d.chance(0.8) ? (uint32_t)d.in(0, 2) : (uint32_t)d.in(0, 63);
    if (r == R_BBT || r == R_WINDOW)
        return d.chance(0.7) ? 0 : (uint32_t)d.in(0, 63);
    if (r == R_BST)
        return d.chance(0.7) ? 0 : (uint32_t)d.in(0, 63);
    return (uint32_t)d.in(0, 63);
}

// Faults of a kind: none in a good share of scenarios, mostly one, at times more.
unsigned howMany(Draw &d, double none, unsigned most)
{
    if (d.chance(none))
        return 0;
    return d.chance(0.6) ? 1 : (unsigned)d.in(2, most);
}

void add(std::vector<std::string> &v, const char *opt, const std::string &val)
{
    v.push_back(opt);
    v.push_back(val);
}

std::string blockList(const std::vector<uint32_t> &blocks)
{
    std::string s;
    for (uint32_t b : blocks)
        s += (s.empty() ? "" : ",") + std::to_string(b);
    return s;
}

std::string rateText(double r)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", r);
    return buf;
}

// A DMA error of the kind on the transfer, unless the transfer has one
// already: the runner takes one kind for each transfer, and the error there
// fails the transfer as well. The kind is drawn either way, so that what
// the scenario draws next stays the same.
void addDmaError(sim::NandFaults &f, uint64_t transfer, sim::DmaFault::Kind kind)
{
    for (const sim::DmaFault &m : f.dmaErrors)
        if (m.transfer == transfer)
            return;
    sim::DmaFault m;
    m.transfer = transfer;
    m.kind = kind;
    f.dmaErrors.push_back(m);
}

// Where a clean run puts the bad-block table copies: the main copy in the
// highest block that is not factory-bad, the mirror in the next one below.
void copyBlocks(const std::vector<uint32_t> &bad, uint32_t blocks, uint32_t &mainBlk, uint32_t &mirrBlk)
{
    auto isBad = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
    mainBlk = blocks - 1;
    while (mainBlk > 0 && isBad(mainBlk))
        mainBlk--;
    mirrBlk = mainBlk - 1;
    while (mirrBlk > 0 && isBad(mirrBlk))
        mirrBlk--;
}

// Faults on the table copies of a programmed flash: transient DMA errors on
// the transfers that find or load a copy at bring-up, or pages that read
// uncorrectable for good; on the main copy, the mirror or both.
void addCopyFaults(Draw &d, sim::NandFaults &f)
{
    const uint32_t blocks = 1024;
    uint32_t mainBlk, mirrBlk;
    copyBlocks(f.badBlocks, blocks, mainBlk, mirrBlk);
    // Page transfers of bring-up: the search for each copy asks the class of
    // the blocks from the top down to the first good one (the main copy's),
    // then reads the spare of page 0 of every block from there down to the
    // copy; then the main copy's page is loaded, and the mirror's after it
    // when that load fails (after the mark's program when it failed
    // uncorrectable).
    const uint64_t classQueries = blocks - mainBlk;
    const uint64_t mainFound = classQueries + 1;
    const uint64_t mirrFound = mainFound + classQueries + (mainBlk - mirrBlk + 1);
    const uint64_t mainLoad = mirrFound + 1;
    uint64_t mirrLoad = mirrFound + 2;

    size_t which = d.pick({1, 1, 1});   // main, mirror, both
    auto dma = [&](uint64_t transfer) {
        addDmaError(f, transfer, d.chance(0.5) ? sim::DmaFault::Read : sim::DmaFault::Addr);
    };
    auto flips = [&](uint32_t block) {
        sim::BitFlipFault b;
        b.block = block;
        b.page = 0;
        b.sector = (uint32_t)d.in(0, 3);
        b.count = (uint32_t)d.in(7, 12);
        f.bitFlips.push_back(b);
    };
    // Each copy hit gets a transient DMA error or an uncorrectable page. The
    // mirror is loaded only when the main copy's load fails; alone, its DMA
    // error strikes the search that finds it.
    if (which != 1) {
        if (d.chance(0.5))
            dma(which == 0 && d.chance(0.3) ? mainFound : mainLoad);
        else {
            flips(mainBlk);
            mirrLoad++;   // the uncorrectable load marks the block first: one program
        }
    }
    if (which != 0) {
        if (d.chance(0.5))
            dma(which == 1 ? mirrFound : mirrLoad);
        else
            flips(mirrBlk);
    }
}

} // namespace

Scenario makeScenario(uint64_t seed, uint64_t index)
{
    Draw d(splitmix(splitmix(seed) ^ (index * 0xD1B54A32D192ED03ull)));
    Scenario s;
    s.campaignSeed = seed;
    s.index = index;
    sim::NandFaults &f = s.faults;
    f.seed = d.raw() % 1000000007ull;

    // Factory-bad blocks, kept over the rerun.
    unsigned nBad = d.chance(0.3) ? 0 : d.chance(0.45) ? 1 : d.chance(0.5) ? 2 : (unsigned)d.in(3, 6);
    while (f.badBlocks.size() < nBad) {
        uint32_t b = pickBlock(d);
        if (std::find(f.badBlocks.begin(), f.badBlocks.end(), b) == f.badBlocks.end())
            f.badBlocks.push_back(b);
    }
    std::sort(f.badBlocks.begin(), f.badBlocks.end());

    // A share of the scenarios keep to factory-bad blocks and a power cut.
    bool onlyCut = d.chance(0.12);
    if (!onlyCut) {
        for (unsigned i = howMany(d, 0.45, 3); i; --i) {
            sim::EraseFault e;
            e.block = pickBlock(d);
            e.after = d.chance(0.5) ? 0 : (uint32_t)d.in(1, 6);
            f.eraseFails.push_back(e);
        }
        for (unsigned i = howMany(d, 0.4, 3); i; --i) {
            RegionId r;
            sim::ProgramFault p;
            p.block = pickBlock(d, &r);
            if (d.chance(0.5)) {
                p.page = (int32_t)pickPage(d, r);
                p.after = d.chance(0.7) ? 0 : 1;
            } else {
                p.after = d.chance(0.5) ? 0 : (uint32_t)d.in(1, 64);
            }
            f.programFails.push_back(p);
        }
        for (unsigned i = howMany(d, 0.4, 4); i; --i) {
            RegionId r;
            sim::BitFlipFault b;
            b.block = pickBlock(d, &r);
            b.page = pickPage(d, r);
            b.sector = (uint32_t)d.in(0, 3);
            b.count = (uint32_t)d.in(1, 12);
            f.bitFlips.push_back(b);
        }
        if (d.chance(0.08)) {
            static const double kRates[] = {1e-7, 1e-6, 1e-5};
            f.randomBitflipRate = kRates[d.in(0, 2)];
        }
        for (unsigned i = howMany(d, 0.6, 2); i; --i) {
            // Early transfers are the bring-up's: table search, scan and copy writes.
            uint64_t transfer = d.chance(0.2) ? d.in(1, 60) : d.in(1, 23000);
            addDmaError(f, transfer, d.chance(0.5) ? sim::DmaFault::Read : sim::DmaFault::Addr);
        }
    }
    // Power cut after a sampled number of completed erases and page programs
    // (a clean run of the reference payload makes about 9650 of them; the
    // first few dozen are the bad-block table's at bring-up).
    if (onlyCut || d.chance(0.45))
        f.powerCutAfter = d.chance(0.25) ? (int64_t)d.in(0, 40) : (int64_t)d.in(0, 9700);
    // A share of the scenarios run over a flash that a clean run programmed,
    // with the table copies it left among the faults' targets.
    if (d.chance(0.3)) {
        s.overProgrammed = true;
        addCopyFaults(d, f);
    }
    return s;
}

bool Scenario::isFactoryBad(uint32_t block) const
{
    return std::find(faults.badBlocks.begin(), faults.badBlocks.end(), block) != faults.badBlocks.end();
}

std::vector<std::string> Scenario::rerunOptions() const
{
    std::vector<std::string> v;
    if (!faults.badBlocks.empty())
        add(v, "--bad-blocks", blockList(faults.badBlocks));
    return v;
}

std::vector<std::string> Scenario::firstRunOptions() const
{
    std::vector<std::string> v = rerunOptions();
    for (const sim::EraseFault &e : faults.eraseFails)
        add(v, "--fail-erase", std::to_string(e.block) + "@" + std::to_string(e.after));
    for (const sim::ProgramFault &p : faults.programFails)
        add(v, "--fail-program",
            std::to_string(p.block) + (p.page >= 0 ? ":" + std::to_string(p.page) : "") + "@" + std::to_string(p.after));
    for (const sim::BitFlipFault &b : faults.bitFlips)
        add(v, "--bitflips",
            std::to_string(b.block) + ":" + std::to_string(b.page) + ":" + std::to_string(b.sector) + ":" +
                std::to_string(b.count));
    if (faults.randomBitflipRate > 0)
        add(v, "--random-bitflips", rateText(faults.randomBitflipRate));
    for (const sim::DmaFault &m : faults.dmaErrors)
        add(v, "--dma-error", std::to_string(m.transfer) + (m.kind == sim::DmaFault::Read ? ":read" : ":addr"));
    if (faults.powerCutAfter >= 0)
        add(v, "--power-cut", std::to_string(faults.powerCutAfter));
    add(v, "--seed", std::to_string(faults.seed));
    return v;
}

std::string Scenario::describe() const
{
    std::string s = overProgrammed ? "over a programmed flash:" : "";
    for (const std::string &o : firstRunOptions())
        s += (s.empty() ? "" : " ") + o;
    return s;
}

} // namespace campaign
