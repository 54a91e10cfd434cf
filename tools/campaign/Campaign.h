// Running one fault scenario: the host runner over a fresh flash file with the
// scenario's faults, after a power cut a clean rerun over the same file, and
// the flash checker after every run that reached its end; then the judgement
// of what the runs left against what the utility promises:
//   - every run ends, with the jump to address 0 or the power cut;
//   - every image the result record calls programmed is on the flash intact
//     and recorded in the partition table;
//   - the bad-block table agrees with the blocks' marks;
//   - the rerun after a power cut (and the clean base run of a scenario
//     over a programmed flash) ends in SUCCESS, or in failures that the
//     factory-bad blocks explain, and leaves a flash the checker finds clean;
//   - no run takes a factory-bad block's marks away;
//   - the end-of-run check writes nothing to the flash.
#ifndef TOOLS_CAMPAIGN_CAMPAIGN_H
#define TOOLS_CAMPAIGN_CAMPAIGN_H

#include "FwCheck.h"
#include "Scenario.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace campaign {

struct Setup {
    std::string fwprogHost;      // the host runner
    std::string fwcheck;         // the checker command, named in replay lines
    std::string campaign;        // this program, named in replay lines
    std::string payload;         // payload file of the runs
    fwcheck::Expected expected;  // its images
    std::string workDir;         // per-scenario files go here
    double timeoutSeconds = 60;  // a run still going after this counts as hung
    bool keepFiles = false;      // leave the scenario's files behind
    bool verbose = false;        // report every step (single scenarios)
};

// How a runner process ended.
struct RunEnd {
    // Environment: the runner could not be started or could not write its
    // files (a full or unwritable folder), nothing the utility did.
    enum Kind { Jump, PowerCut, Other, Hung, BadInput, NotStarted, Environment } kind = NotStarted;
    int exitStatus = -1;
    std::string text;   // the runner's "run ended" reason
};

struct Outcome {
    uint64_t index = 0;
    bool overProgrammed = false;                  // the first run went over a flash a clean run programmed
    bool cutSampled = false, cutReached = false;
    RunEnd first, rerun;
    bool firstSuccess = false, rerunSuccess = false;
    unsigned imagesVerified = 0;                  // claimed programmed and found intact, both runs
    std::vector<std::pair<std::string, std::string>> failures;   // kind, detail
    std::vector<std::string> explained;           // deviations that the scenario's faults explain
    std::vector<std::string> log;                 // verbose report
    std::vector<std::string> replay;              // command lines that replay the scenario
    std::string environment;                      // why the scenario could not be run, if so
    std::string internalError;                    // the campaign's own error: a run the runner refused
};

// The check before the first scenario: one clean run of the runner, without
// faults, over a fresh flash in the work folder. 0 when the run reached the
// jump to address 0 and left a result record (its verdict is for the
// scenarios to judge); else the campaign's exit status, 2 when the runner
// refused its input (the payload), 3 when the runner could not be started or
// could not write its files, or is no runner that completes a clean run, with
// the line that says so in why.
int checkRunner(const Setup &setup, std::string &why);

Outcome runScenario(const Scenario &s, const Setup &setup);

} // namespace campaign

#endif
