// The judgement of one scenario: its runs (the clean base run, the run with
// the faults, the clean rerun after a power cut), what each left, and the
// failures and explained deviations that makes, in the scenario's Outcome.
#ifndef TOOLS_CAMPAIGN_JUDGE_H
#define TOOLS_CAMPAIGN_JUDGE_H

#include "Campaign.h"
#include "FwCheck.h"
#include "RunnerProcess.h"
#include "Scenario.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace campaign {

// The runs of a scenario: the clean base run that programs the flash first
// (scenarios over a programmed flash), the run with the faults, the clean
// rerun after a power cut.
enum class Phase { Base, First, Rerun };

class Judge {
public:
    Judge(const Scenario &s, const Setup &setup, Outcome &o) : s_(s), setup_(setup), o_(o)
    {
        fwcheck::firmwarePlan(plan_);
        char name[64];
        std::snprintf(name, sizeof name, "/s%llu", (unsigned long long)s.index);
        base_ = setup.workDir + name;
        flash_ = base_ + ".nand";
        std::remove(flash_.c_str());
    }
    ~Judge()
    {
        if (!setup_.keepFiles)
            removeRunFiles(base_);
    }
    void run();

private:
    std::vector<std::string> runnerArgs(const std::vector<std::string> &faults, bool forReplay) const;
    // What a run's result record says of each partition the payload holds.
    struct RecordFlags {
        bool present[fwcheck::kNumPartitions] = {};
        int code[fwcheck::kNumPartitions] = {};
        std::string codes;   // " P:ok" or " P:-CODE" for each partition present
    };
    bool runOnce(Phase phase, RunEnd &end, bool &success);
    bool decodeRecord(const std::string &kindPrefix, RecordFlags &rf, bool &success);
    void judgeClaimedImages(const std::string &kindPrefix, const RecordFlags &rf, const fwcheck::Report &rep,
                            const std::string &transcript, const uint8_t *flash);
    void judgeTable(Phase phase, const std::string &kindPrefix, const RecordFlags &rf, bool success,
                    const fwcheck::Report &rep, const std::string &transcript,
                    const std::vector<fwcheck::PageRef> &unreadable);
    void judgeFailedImages(Phase phase, const std::string &kindPrefix, const RecordFlags &rf);
    void checkMarksAndCheck(const std::string &kindPrefix, bool reachedEnd, const uint8_t *flash,
                            const std::string &transcript);
    void fail(const std::string &kind, const std::string &detail) { o_.failures.emplace_back(kind, detail); }
    void note(const std::string &l)
    {
        if (setup_.verbose)
            o_.log.push_back(l);
    }
    bool factoryBadExplains(int id) const;
    bool faultReaches(int id) const;

    const Scenario &s_;
    const Setup &setup_;
    Outcome &o_;
    fwcheck::Range plan_[fwcheck::kNumFwPartitions];
    std::string base_, flash_;
    std::string firstTableExplained_;
    // Blocks that the table on flash holds factory-bad because their marks
    // could not be read when it was built: the utility never uses them again.
    std::vector<uint32_t> heldBad_;
    bool firstClassifyFailed_ = false;   // the first run classified a block whose marks it could not read
    bool cutInPageFailure_ = false;   // the cut run ended while a failed page operation was being handled
};

} // namespace campaign

#endif
