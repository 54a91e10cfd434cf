// Fault scenarios of the campaign: a deterministic mix of NAND model faults
// drawn from a campaign seed and a scenario number, and the runner options
// that set them up. Every scenario is one the runner takes: its faults lie on
// the chip, and no transfer has two kinds of DMA error.
#ifndef TOOLS_CAMPAIGN_SCENARIO_H
#define TOOLS_CAMPAIGN_SCENARIO_H

#include "SimFaults.h"

#include <cstdint>
#include <string>
#include <vector>

namespace campaign {

struct Scenario {
    uint64_t campaignSeed = 0;
    uint64_t index = 0;
    sim::NandFaults faults;   // of the first run; its powerCutAfter is the cut (-1: none)
    // The first run goes over a flash that a clean base run (the factory-bad
    // blocks alone) programmed, its faults aimed also at the pages of the
    // bad-block table copies that the base run left.
    bool overProgrammed = false;

    // Runner options of the first run, and of the clean runs over the same
    // flash (the base run before it, the rerun after a power cut): the
    // factory-bad blocks stay, nothing else.
    std::vector<std::string> firstRunOptions() const;
    std::vector<std::string> rerunOptions() const;

    bool hasPowerCut() const { return faults.powerCutAfter >= 0; }
    bool isFactoryBad(uint32_t block) const;
    // One line naming every fault, for reports.
    std::string describe() const;
};

// The scenario numbered `index` of the campaign with seed `seed`; the same
// pair always gives the same scenario.
Scenario makeScenario(uint64_t seed, uint64_t index);

} // namespace campaign

#endif
