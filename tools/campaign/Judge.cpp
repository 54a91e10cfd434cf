#include "Judge.h"

#include "FaultExplanations.h"
#include "HostBytes.h"
#include "HostFiles.h"
#include "RunnerProcess.h"
#include "ZelvTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace campaign {

namespace {

using hostio::le32;

static_assert(ZELV_NUM_FW_PARTITION == fwcheck::kNumPartitions, "the record has a flag for each partition");
constexpr uint32_t kPagesPerBlock = fwcheck::kPagesPerBlock;
constexpr uint32_t kMainBytes = fwcheck::kMainBytes;

// Quotes a word for a shell command line when it needs it; a control
// character in it as printableName writes it, which a shell reads back.
std::string shellWord(const std::string &w)
{
    std::string shown = hostio::printableName(w);
    if (shown != w)
        return shown;
    if (!w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:@,=+") ==
                          std::string::npos)
        return w;
    std::string q = "'";
    for (char c : w)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string commandLine(const std::vector<std::string> &argv)
{
    std::string s;
    for (const std::string &a : argv)
        s += (s.empty() ? "" : " ") + shellWord(a);
    return s;
}

// The flash file, mapped for the checker.
class MappedFlash {
public:
    explicit MappedFlash(const std::string &path)
    {
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        struct stat st;
        if (fstat(fd, &st) == 0 && (size_t)st.st_size == fwcheck::kFlashBytes) {
            void *p = mmap(nullptr, fwcheck::kFlashBytes, PROT_READ, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED)
                data_ = static_cast<const uint8_t *>(p);
        }
        close(fd);
    }
    ~MappedFlash()
    {
        if (data_)
            munmap(const_cast<uint8_t *>(data_), fwcheck::kFlashBytes);
    }
    const uint8_t *data() const { return data_; }

private:
    const uint8_t *data_ = nullptr;
};

// The factory-bad blocks of the scenario whose maker's marks (the spare
// indicator of pages 0 and 1) are gone from the flash.
std::vector<uint32_t> lostFactoryMarks(const uint8_t *flash, const std::vector<uint32_t> &bad)
{
    std::vector<uint32_t> lost;
    for (uint32_t b : bad)
        for (uint32_t pg = 0; pg < 2; pg++)
            if (flash[((size_t)b * kPagesPerBlock + pg) * fwcheck::kPageBytes + kMainBytes] != 0x00) {
                lost.push_back(b);
                break;
            }
    return lost;
}

// A number of the runner's --stats-json document, -1 when it is missing.
long long statsNumber(const std::string &json, const std::string &key)
{
    size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos)
        return -1;
    return std::strtoll(json.c_str() + at + key.size() + 3, nullptr, 10);
}

// Where the end-of-run check begins in a transcript: the end of the last
// image's verdict line ("program ok" or "failed"); npos without one.
size_t checkStart(const std::string &t)
{
    size_t report = t.rfind("\r\n------ Report ------\r\n");
    if (report == std::string::npos)
        report = t.size();
    std::string head = t.substr(0, report);
    size_t ok = head.rfind("\r\nprogram ok\n\n"), failed = head.rfind("\r\nfailed\n");
    size_t okEnd = ok == std::string::npos ? 0 : ok + std::strlen("\r\nprogram ok\n\n");
    size_t failedEnd = failed == std::string::npos ? 0 : failed + std::strlen("\r\nfailed\n");
    size_t end = std::max(okEnd, failedEnd);
    return end == 0 ? std::string::npos : end;
}

} // namespace

std::vector<std::string> Judge::runnerArgs(const std::vector<std::string> &faults, bool forReplay) const
{
    if (!forReplay)
        return runnerCommand(setup_, base_, faults);
    std::vector<std::string> a = {setup_.fwprogHost, "--payload", setup_.payload, "--nand", "scenario.nand"};
    a.insert(a.end(), faults.begin(), faults.end());
    return a;
}

// A partition that cannot take its image because of the factory-bad blocks
// alone: too few blocks of its range left, or no block left for the partition
// table.
bool Judge::factoryBadExplains(int id) const
{
    auto usable = [&](const fwcheck::Range &r) {
        uint32_t n = 0;
        for (uint32_t b = r.start; b < r.start + r.count; b++)
            n += !s_.isFactoryBad(b) && std::find(heldBad_.begin(), heldBad_.end(), b) == heldBad_.end();
        return n;
    };
    if (usable(plan_[fwcheck::kTablePartition]) == 0)
        return true;
    if (id < 0 || id >= fwcheck::kNumFwPartitions)
        return false;
    for (const fwcheck::Image &img : setup_.expected.images)
        if (img.partition == id) {
            uint32_t pages = img.imgLen == 0 ? 1 : (img.imgLen + kMainBytes - 1) / kMainBytes;
            uint32_t blocks = (pages + kPagesPerBlock - 1) / kPagesPerBlock;
            return usable(plan_[id]) < blocks;
        }
    return false;
}

// Whether a fault of the scenario can make the image of partition id fail:
// the factory-bad blocks leaving too little room, a failing block or an
// uncorrectable page in its range or in the partition table's blocks, or a
// fault that can strike any transfer (DMA errors, random bit flips).
bool Judge::faultReaches(int id) const
{
    const sim::NandFaults &f = s_.faults;
    if (factoryBadExplains(id) || !f.dmaErrors.empty() || f.randomBitflipRate > 0)
        return true;
    // Whether a fault can make a block that `where` takes fail: an erase or a
    // program failure, or a read that is not corrected.
    auto failingBlock = [&](const std::function<bool(uint32_t)> &where) {
        for (const sim::EraseFault &e : f.eraseFails)
            if (where(e.block))
                return true;
        for (const sim::ProgramFault &p : f.programFails)
            if (where(p.block))
                return true;
        for (const sim::BitFlipFault &b : f.bitFlips)
            if (b.count > 6 && where(b.block))
                return true;
        return false;
    };
    const fwcheck::Range &t = plan_[fwcheck::kTablePartition];
    auto inOwn = [&](uint32_t b) {
        return id >= 0 && id < fwcheck::kNumFwPartitions && b >= plan_[id].start && b < plan_[id].start + plan_[id].count;
    };
    if (failingBlock([&](uint32_t b) { return inOwn(b) || (b >= t.start && b < t.start + t.count); }))
        return true;

    // A fault on the blocks of the bad-block table copies can leave a later
    // boot no table but the blocks' marks, or a stale one: it reaches every
    // image whose range holds a block that is factory-bad or that a fault
    // can make bad.
    if (!failingBlock([](uint32_t b) { return b >= fwcheck::kBlocks - 64; }))
        return false;
    for (uint32_t b : f.badBlocks)
        if (inOwn(b))
            return true;
    return failingBlock(inOwn);
}

// What every run leaves, however it ended: the factory-bad blocks keep their
// marks. A run that reached its end wrote nothing in its end-of-run check:
// the flash was last written before the last image's verdict line.
void Judge::checkMarksAndCheck(const std::string &kindPrefix, bool reachedEnd, const uint8_t *flash,
                               const std::string &transcript)
{
    if (!flash)
        return;   // judged by the caller
    std::vector<uint32_t> lost = lostFactoryMarks(flash, s_.faults.badBlocks);
    if (!lost.empty()) {
        std::string blocks;
        for (uint32_t b : lost)
            blocks += (blocks.empty() ? "" : ", ") + std::to_string(b);
        fail(kindPrefix + kinds::kMarkLost, "factory-bad block(s) " + blocks + " no longer carry the maker's mark");
    }
    if (!reachedEnd)
        return;
    std::string json;
    readFile(base_ + ".json", json);
    long long lastWrite = statsNumber(json, "last_write_at_console_byte");
    size_t start = checkStart(transcript);
    if (lastWrite < 0) {
        fail(kinds::kRunnerError, "no last_write_at_console_byte in the runner's statistics");
        return;
    }
    if (start != std::string::npos && (size_t)lastWrite >= start)
        fail(kindPrefix + kinds::kCheckWrote,
             "the flash was last written after console byte " + std::to_string(lastWrite) +
                 ", the last image's verdict line ends at byte " + std::to_string(start));
}

// Reads the run's result record: which partitions it flags and with what
// code, and whether it reports the run a success.
bool Judge::decodeRecord(const std::string &kindPrefix, RecordFlags &rf, bool &success)
{
    std::string rec;
    readFile(base_ + ".rec", rec);
    if (const char *problem = recordProblem(rec)) {
        fail(kindPrefix + kinds::kRecord, problem);
        return false;
    }
    const uint8_t *r = reinterpret_cast<const uint8_t *>(rec.data());
    for (const fwcheck::Image &img : setup_.expected.images)
        if (img.partition >= 0)
            rf.present[img.partition] = true;
    success = true;
    for (int p = 0; p < fwcheck::kNumPartitions; p++) {
        uint32_t flag = le32(r + offsetof(ZELV_FWPROG_RESULT_s, Flag) + 4 * p);
        rf.code[p] = (int)(flag >> 24);
        if (rf.present[p] != (flag != 0)) {
            fail(kindPrefix + kinds::kRecord, "flag of partition " + std::to_string(p) + " does not match the payload");
            return false;
        }
        if (rf.present[p]) {
            success = success && rf.code[p] == 0;
            rf.codes += " " + std::to_string(p) + ":" + (rf.code[p] ? "-" + std::to_string(rf.code[p]) : "ok");
        }
    }
    return true;
}

void Judge::judgeClaimedImages(const std::string &kindPrefix, const RecordFlags &rf, const fwcheck::Report &rep,
                               const std::string &transcript, const uint8_t *flash)
{
    // Every image the record calls programmed is recorded and intact.
    for (int p = 0; p < fwcheck::kNumPartitions; p++) {
        if (!rf.present[p] || rf.code[p] != 0)
            continue;
        if (rep.parts[p].state == fwcheck::PartState::Intact) {
            o_.imagesVerified++;
            continue;
        }
        std::string detail = rep.parts[p].line;
        for (const std::string &f : rep.findings)
            if (findingSubject(f) == p || findingSubject(f) == -2)
                detail += "; " + f;
        fail(kindPrefix + causeOfLoss(p, rep, transcript, flash), detail);
    }
}

void Judge::judgeTable(Phase phase, const std::string &kindPrefix, const RecordFlags &rf, bool success,
                       const fwcheck::Report &rep, const std::string &transcript,
                       const std::vector<fwcheck::PageRef> &unreadable)
{
    const bool rerun = phase != Phase::First;
    // A block classified factory-bad after a failed read of its marks stays
    // so in the table: it counts as factory-bad for what this run could do.
    if (phase == Phase::First)
        firstClassifyFailed_ = transcript.find(kClassifyFailedLine) != std::string::npos;
    if (phase != Phase::Base && firstClassifyFailed_)
        for (const std::string &f : rep.findings) {
            unsigned b = 0;
            char copy[16] = {};
            if (std::sscanf(f.c_str(), "bad-block table: block %u is factory bad in the %15s copy but good by its marks", &b,
                            copy) == 2)
                heldBad_.push_back(b);
        }

    // The bad-block table agrees with the marks, other findings by run.
    std::string bbt, other;
    for (const std::string &f : rep.findings) {
        int subj = findingSubject(f);
        if (subj == -1) {
            if (unreadableCopy(f, unreadable))
                o_.explained.push_back(kindPrefix + "bad-block table copy on a page the chip cannot read");
            else
                bbt += (bbt.empty() ? "" : "; ") + f;
            continue;
        }
        if (subj >= 0 && rf.present[subj] && rf.code[subj] == 0)
            continue;   // an image claimed programmed: judged above
        bool allowed;
        if (!rerun)
            // After a failed image the table may lack it or hold an older
            // entry; the images claimed programmed are checked above.
            allowed = !success && (subj == -2 || rf.code[subj] != 0 || !rf.present[subj]);
        else
            allowed = subj == -2 ? factoryBadExplains(-1) : rf.present[subj] && rf.code[subj] != 0;
        if (!allowed)
            other += (other.empty() ? "" : "; ") + f;
    }
    if (!bbt.empty()) {
        std::string explained = phase == Phase::First  ? tableExplanation(transcript, s_.faults, bbt)
                                : phase == Phase::Rerun ? firstTableExplained_
                                                        : tableExplanation(transcript, sim::NandFaults{}, bbt);
        // The cut came while a table copy's failed erase, program or read-back
        // was being handled (the block's mark cut short, or the scan of the
        // rerun finding it and the copy then written into it keeping it bad).
        if (phase == Phase::Rerun && explained.empty() && cutInPageFailure_ && onlyCopyBlocks(bbt))
            explained = "a table copy failed as the power was cut";
        if (phase == Phase::First)
            firstTableExplained_ = explained;
        bool blockZeroOnly = bbt.find("bad-block table: block 0 is good in the") != std::string::npos &&
                             bbt.find("late-developed bad by its marks") != std::string::npos &&
                             bbt.find("; ") == std::string::npos;
        // The table never enters block 0 as bad (an update naming block 0
        // clears it); that is sound only while the bootstrap that block 0
        // holds is reported failed.
        if (blockZeroOnly && rf.present[0] && rf.code[0] != 0)
            o_.explained.push_back(kindPrefix +
                                   "bad-block table differs from the marks: block 0, never entered bad, marked by its "
                                   "failure; the bootstrap reported failed");
        else if (blockZeroOnly)
            fail(kindPrefix + kinds::kBlockZero, bbt);
        else if (!explained.empty())
            o_.explained.push_back(kindPrefix + "bad-block table differs from the marks: " + explained +
                                   (phase == Phase::Rerun ? " (first run)" : ""));
        else
            fail(kindPrefix + kinds::kTableDisagrees, bbt);
    }
    if (!other.empty()) {
        // A table block that the copies on flash still hold as good although
        // its marks say otherwise: the records are read from the wrong block.
        bool staleTable = false;
        for (uint32_t b = plan_[fwcheck::kTablePartition].start;
             b < plan_[fwcheck::kTablePartition].start + plan_[fwcheck::kTablePartition].count; b++)
            staleTable = staleTable || bbt.find("block " + std::to_string(b) + " is good in the") != std::string::npos;
        fail(kindPrefix + (staleTable ? kinds::kTableStale : success ? kinds::kSuccessInconsistent : kinds::kInconsistent),
             other);
    }
}

void Judge::judgeFailedImages(Phase phase, const std::string &kindPrefix, const RecordFlags &rf)
{
    const bool rerun = phase != Phase::First;
    // The clean runs succeed but for what the factory-bad blocks explain.
    if (rerun)
        for (int p = 0; p < fwcheck::kNumPartitions; p++)
            if (rf.present[p] && rf.code[p] != 0) {
                if (factoryBadExplains(p))
                    o_.explained.push_back(kindPrefix + "failure explained by factory-bad blocks");
                else
                    fail(kindPrefix + kinds::kFailed, "partition " + std::to_string(p) + " " + fwcheck::kPartitionNames[p] +
                                                    " code -" + std::to_string(rf.code[p]));
            }
    // A failed image of the first run needs a fault that can reach it.
    if (!rerun)
        for (int p = 0; p < fwcheck::kNumPartitions; p++)
            if (rf.present[p] && rf.code[p] != 0) {
                if (faultReaches(p))
                    o_.explained.push_back("first-run image failure under faults");
                else
                    fail(kinds::kUnexplained,
                         "partition " + std::to_string(p) + " " + fwcheck::kPartitionNames[p] + " code -" +
                             std::to_string(rf.code[p]));
            }
}

bool Judge::runOnce(Phase phase, RunEnd &end, bool &success)
{
    // The clean base run is held to what the rerun is held to.
    const bool rerun = phase != Phase::First;
    const char *which = phase == Phase::Base ? "base run" : rerun ? "rerun" : "first run";
    std::string kindPrefix = phase == Phase::Base ? "base run " : rerun ? "rerun " : "";
    end = spawnAndWait(runnerArgs(rerun ? s_.rerunOptions() : s_.firstRunOptions(), false), setup_.timeoutSeconds);
    note(std::string(which) + ": " + (end.text.empty() ? "?" : end.text) + ", exit status " +
         std::to_string(end.exitStatus));
    // What the run left: its transcript, and the flash as the checker reads it.
    std::string transcript;
    readFile(base_ + ".log", transcript);
    MappedFlash flash(flash_);
    if (end.kind == RunEnd::Jump || end.kind == RunEnd::PowerCut || end.kind == RunEnd::Other)
        checkMarksAndCheck(kindPrefix, end.kind == RunEnd::Jump, flash.data(), transcript);
    switch (end.kind) {
    case RunEnd::Jump:
        break;
    case RunEnd::PowerCut:
        if (rerun || !s_.hasPowerCut()) {
            fail(kindPrefix + kinds::kUnexpectedCut, end.text);
        } else {
            // What the cut run did to the bad-block table carries over to the rerun.
            firstTableExplained_ = tableExplanation(transcript, s_.faults, "");
            firstClassifyFailed_ = transcript.find(kClassifyFailedLine) != std::string::npos;
            cutInPageFailure_ = endsWithPageFailure(transcript);
        }
        return false;
    case RunEnd::Hung:
        fail(kindPrefix + kinds::kHang, end.text);
        return false;
    case RunEnd::Other:
        fail(kindPrefix + kinds::kNoEnd, end.text);
        return false;
    case RunEnd::BadInput:
        // The runner refused the run's command line: the campaign made a run
        // it cannot run, which says nothing of the utility.
        o_.internalError = "the runner refused the " + std::string(which) + ": " + end.text;
        return false;
    case RunEnd::NotStarted:
    case RunEnd::Environment:
        o_.environment = end.text;
        return false;
    }

    RecordFlags rf;
    if (!decodeRecord(kindPrefix, rf, success))
        return false;
    note(std::string(which) + ": record" + rf.codes + (success ? ", SUCCESS" : ", FAIL"));
    if ((end.exitStatus == 0) != success || (end.exitStatus != 0 && end.exitStatus != 1))
        fail(kindPrefix + kinds::kRecord, "exit status " + std::to_string(end.exitStatus) + " disagrees with the record");

    if (!flash.data()) {
        fail(kinds::kRunnerError, "flash file " + flash_ + " missing or of the wrong size");
        return false;
    }
    // A later boot on the chip of the faulted run reads its uncorrectable
    // pages no better than the run did.
    std::vector<fwcheck::PageRef> unreadable;
    if (phase == Phase::First)
        unreadable = uncorrectablePages(s_.faults);
    fwcheck::Report rep = fwcheck::check(flash.data(), setup_.expected, unreadable);
    for (const std::string &l : rep.lines)
        note("  fwcheck: " + l);
    for (const std::string &f : rep.findings)
        note("  fwcheck: inconsistent: " + f);

    judgeClaimedImages(kindPrefix, rf, rep, transcript, flash.data());
    judgeTable(phase, kindPrefix, rf, success, rep, transcript, unreadable);
    judgeFailedImages(phase, kindPrefix, rf);
    return true;
}

void Judge::run()
{
    o_.replay.push_back(commandLine({setup_.campaign, "--seed", std::to_string(s_.campaignSeed), "--scenario",
                                     std::to_string(s_.index), "--payload", setup_.payload, "--fwprog-host",
                                     setup_.fwprogHost}));
    o_.replay.push_back("rm -f scenario.nand");
    if (s_.overProgrammed)
        o_.replay.push_back(commandLine(runnerArgs(s_.rerunOptions(), true)));
    o_.replay.push_back(commandLine(runnerArgs(s_.firstRunOptions(), true)));
    if (s_.hasPowerCut())
        o_.replay.push_back(commandLine(runnerArgs(s_.rerunOptions(), true)));
    o_.replay.push_back(commandLine({setup_.fwcheck, "--recorded-only", "scenario.nand", setup_.payload}));
    note("faults: " + s_.describe());

    o_.overProgrammed = s_.overProgrammed;
    if (s_.overProgrammed) {
        RunEnd baseEnd;
        bool baseSuccess = false;
        if (!runOnce(Phase::Base, baseEnd, baseSuccess))
            return;
    }
    o_.cutSampled = s_.hasPowerCut();
    runOnce(Phase::First, o_.first, o_.firstSuccess);
    if (o_.first.kind != RunEnd::PowerCut || !s_.hasPowerCut() || !o_.environment.empty())
        return;
    o_.cutReached = true;
    runOnce(Phase::Rerun, o_.rerun, o_.rerunSuccess);
}

} // namespace campaign
