// The campaign's scenarios against the runner: the options of every run of a
// scenario, over many seeds, go through fwprog-host's own parser and its check
// of the faults against the chip, and the runner takes them as the very
// faults the campaign judges the runs by.
#include <gtest/gtest.h>

#include "Runner.h"
#include "Scenario.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every field of the faults, in one line.
std::string faultsText(const sim::NandFaults &f)
{
    std::string t = "bad";
    for (uint32_t b : f.badBlocks)
        t += " " + std::to_string(b);
    t += "; erase";
    for (const sim::EraseFault &e : f.eraseFails)
        t += " " + std::to_string(e.block) + "@" + std::to_string(e.after);
    t += "; program";
    for (const sim::ProgramFault &p : f.programFails)
        t += " " + std::to_string(p.block) + ":" + std::to_string(p.page) + "@" + std::to_string(p.after);
    t += "; flips";
    for (const sim::BitFlipFault &b : f.bitFlips)
        t += " " + std::to_string(b.block) + ":" + std::to_string(b.page) + ":" + std::to_string(b.sector) + ":" +
             std::to_string(b.count);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%a", f.randomBitflipRate);
    t += std::string("; rate ") + rate + "; dma";
    for (const sim::DmaFault &m : f.dmaErrors)
        t += " " + std::to_string(m.transfer) + (m.kind == sim::DmaFault::Read ? ":read" : ":addr");
    t += "; cut " + std::to_string(f.powerCutAfter) + "; wp " + std::to_string(f.writeProtect) + "; seed " +
         std::to_string(f.seed);
    return t;
}

// The runner's options of a run, as fwprog-host takes them: its parser, then
// its check of the faults against the chip. -1 when taken, the faults then
// in nand; else the runner's exit status, its line in err (or on standard
// error, where the parser prints it).
int runnerTakes(const std::vector<std::string> &options, sim::NandConfig &nand, std::string &err)
{
    CLI::App app;
    runner::Options opt;
    runner::addOptions(app, opt, false);
    std::vector<std::string> args = {"fwprog-host"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    int st = runner::parse("fwprog-host", app, opt, int(argv.size()), argv.data());
    if (st >= 0)
        return st;
    if (!sim::validateNandConfig(opt.nand, err))
        return runner::kExitBadInput;
    nand = opt.nand;
    return -1;
}

std::string line(const std::vector<std::string> &options)
{
    std::string t;
    for (const std::string &o : options)
        t += (t.empty() ? "" : " ") + o;
    return t;
}

TEST(CampaignScenarios, TheRunnerTakesEveryRunOfEveryScenario)
{
    // Seeds small and large; 30 000 scenarios in all, those over a programmed
    // flash among them.
    const uint64_t kSeeds[] = {0, 1, 7, 1000, 0xDEADBEEF, UINT64_MAX};
    const uint64_t kPerSeed = 5000;
    uint64_t refused = 0, dmaScenarios = 0, copyScenarios = 0;
    for (uint64_t seed : kSeeds)
        for (uint64_t k = 0; k < kPerSeed; ++k) {
            campaign::Scenario s = campaign::makeScenario(seed, k);
            dmaScenarios += s.faults.dmaErrors.size() > 1;
            copyScenarios += s.overProgrammed;
            sim::NandFaults clean;
            clean.badBlocks = s.faults.badBlocks;
            struct {
                std::vector<std::string> options;
                const sim::NandFaults &meant;
            } runs[] = {{s.firstRunOptions(), s.faults}, {s.rerunOptions(), clean}};
            for (const auto &run : runs) {
                sim::NandConfig nand;
                std::string err;
                int st = runnerTakes(run.options, nand, err);
                if (st >= 0 || faultsText(nand.faults) != faultsText(run.meant)) {
                    ADD_FAILURE() << "seed " << seed << ", scenario " << k << ": " << line(run.options)
                                  << (st >= 0 ? "\n  refused, exit status " + std::to_string(st) +
                                                    (err.empty() ? " (the runner's line above)" : ": " + err)
                                              : "\n  runner takes " + faultsText(nand.faults) +
                                                    "\n  campaign means " + faultsText(run.meant));
                    if (++refused == 20)
                        FAIL() << "more scenarios not shown";
                }
            }
        }
    // The draw reaches what the runner could refuse: transfers with more than
    // one DMA error, the table copies' own among them.
    EXPECT_GT(dmaScenarios, 500u);
    EXPECT_GT(copyScenarios, 5000u);
}

} // namespace
