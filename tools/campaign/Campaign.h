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

// The kinds of failure that the judgement of a scenario reports, each the
// start of a failure's line (after "rerun " or "base run " for those runs);
// --allow takes them.
namespace kinds {
inline constexpr const char kHang[] = "hang";
inline constexpr const char kNoEnd[] = "no end";
inline constexpr const char kUnexpectedCut[] = "unexpected power cut";
inline constexpr const char kRecord[] = "record";
inline constexpr const char kMarkLost[] = "factory mark lost";
inline constexpr const char kCheckWrote[] = "end-of-run check wrote to the flash";
// An image that the record calls programmed, found lost, by what the
// transcript and the flash show of the cause.
inline constexpr const char kNotIntact[] = "programmed image not intact";
inline constexpr const char kNotRecorded[] = "programmed image not recorded";
inline constexpr const char kUnmarked[] = "image around a failed block that neither its mark nor the table on flash holds bad";
inline constexpr const char kTableBlockHeldBad[] = "partition table in a block held bad after its mark failed";
inline constexpr const char kStale[] = "image behind a stale bad-block table";
inline constexpr const char kTableLost[] = "partition table lost when its blocks failed";
inline constexpr const char kTableRebuilt[] = "partition table rebuilt after a failed read";
inline constexpr const char kSkippedUnmarked[] = "image around a block skipped as factory-bad that carries no mark";
// The tables on flash.
inline constexpr const char kBlockZero[] = "block 0 marked bad but good in the table";
inline constexpr const char kTableDisagrees[] = "bad-block table disagrees";
inline constexpr const char kTableStale[] = "partition table behind a stale bad-block table";
inline constexpr const char kSuccessInconsistent[] = "SUCCESS but flash inconsistent";
inline constexpr const char kInconsistent[] = "flash inconsistent";
// Images that failed.
inline constexpr const char kFailed[] = "failed";   // in a clean run
inline constexpr const char kUnexplained[] = "image failed without a fault to explain it";
// What the runner left is not what a run leaves.
inline constexpr const char kRunnerError[] = "runner error";
} // namespace kinds

inline constexpr const char *const kFailureKinds[] = {
    kinds::kHang, kinds::kNoEnd, kinds::kUnexpectedCut, kinds::kRecord, kinds::kMarkLost, kinds::kCheckWrote,
    kinds::kNotIntact, kinds::kNotRecorded, kinds::kUnmarked, kinds::kTableBlockHeldBad, kinds::kStale,
    kinds::kTableLost, kinds::kTableRebuilt, kinds::kSkippedUnmarked, kinds::kBlockZero, kinds::kTableDisagrees,
    kinds::kTableStale, kinds::kSuccessInconsistent, kinds::kInconsistent, kinds::kFailed, kinds::kUnexplained,
    kinds::kRunnerError,
};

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
