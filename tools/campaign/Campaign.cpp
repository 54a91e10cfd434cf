#include "Campaign.h"

#include "HostBytes.h"
#include "HostFiles.h"
#include "ZelvTypes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace campaign {

namespace {

using hostio::le32;

static_assert(ZELV_NUM_FW_PARTITION == fwcheck::kNumPartitions, "the record has a flag for each partition");
constexpr uint32_t kPagesPerBlock = fwcheck::kPagesPerBlock;
constexpr uint32_t kMainBytes = fwcheck::kMainBytes;

// A file a run left, whole; empty (false) when it cannot be read. What is
// missing is judged by what the file was for.
bool readFile(const std::string &path, std::string &out)
{
    std::string err;
    if (hostio::readFile(path, out, err))
        return true;
    out.clear();
    return false;
}

// Quotes a word for a shell command line when it needs it.
std::string shellWord(const std::string &w)
{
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

// Starts argv in a process group of its own, standard input and output on
// /dev/null, standard error on a pipe whose reading end goes to errFd: false
// with r saying why when it cannot be started.
bool startRunner(const std::vector<std::string> &argv, pid_t &pid, int &errFd, RunEnd &r)
{
    std::vector<char *> cargv;
    for (const std::string &a : argv)
        cargv.push_back(const_cast<char *>(a.c_str()));
    cargv.push_back(nullptr);

    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        r.kind = RunEnd::NotStarted;
        r.text = std::string("cannot start ") + argv[0] + ": no pipe for its standard error (" +
                 std::strerror(errno) + ")";
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    // A process group of its own: a ^C at the terminal stops the campaign,
    // which lets the runs in progress end, instead of killing them.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    int rc = posix_spawn(&pid, cargv[0], &fa, &attr, cargv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    close(errPipe[1]);
    if (rc != 0) {
        close(errPipe[0]);
        r.kind = RunEnd::NotStarted;
        r.text = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    errFd = errPipe[0];
    return true;
}

// What a runner writes to standard error, read while it runs (a full pipe
// would hold it up). A process the runner left behind may keep the pipe
// open: once the runner has ended, only what is there is read.
class ErrReader {
public:
    explicit ErrReader(int fd) : fd_(fd) {}
    ~ErrReader() { close(fd_); }
    // Reads what comes within waitMs milliseconds (or sleeps that long once
    // the pipe is closed), then what is there.
    void read(int waitMs)
    {
        if (!open_) {
            if (waitMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            return;
        }
        pollfd pfd{fd_, POLLIN, 0};
        while (poll(&pfd, 1, waitMs) > 0) {
            char buf[4096];
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) {
                open_ = n < 0 && errno == EINTR;
                return;
            }
            text_.append(buf, (size_t)n);
            waitMs = 0;
        }
    }
    const std::string &text() const { return text_; }

private:
    int fd_;
    bool open_ = true;
    std::string text_;
};

// Waits for the runner, reading its standard error, and kills it and its
// process group once it has run for timeout seconds (hung then set): false
// with r saying why when it cannot be waited for.
bool waitForRunner(pid_t pid, double timeout, ErrReader &err, int &status, bool &hung, RunEnd &r)
{
    auto start = std::chrono::steady_clock::now();
    hung = false;
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid)
            break;
        if (w < 0 && errno != EINTR) {
            r.kind = RunEnd::NotStarted;
            r.text = std::string("waitpid: ") + std::strerror(errno);
            return false;
        }
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!hung && elapsed > timeout) {
            // The whole process group: nothing the runner started outlives it.
            kill(-pid, SIGKILL);
            hung = true;
        }
        err.read(hung ? 1 : 10);
    }
    err.read(0);
    return true;
}

// How a runner that was waited for ended, by its wait status and what it
// said on standard error.
RunEnd classifyEnd(const std::string &runner, int status, bool hung, double timeout, const std::string &err)
{
    RunEnd r;
    if (hung) {
        r.kind = RunEnd::Hung;
        r.text = "still running after " + std::to_string((int)timeout) + " s, killed";
        return r;
    }
    if (!WIFEXITED(status)) {
        r.kind = RunEnd::Other;
        r.exitStatus = -1;
        r.text = "runner died with signal " + std::to_string(WTERMSIG(status));
        return r;
    }
    r.exitStatus = WEXITSTATUS(status);
    const std::string tag = "fwprog-host: run ended: ";
    size_t at = err.find(tag);
    if (at != std::string::npos) {
        size_t eol = err.find('\n', at);
        r.text = err.substr(at + tag.size(), eol == std::string::npos ? std::string::npos : eol - at - tag.size());
    }
    if (r.exitStatus == 4 || r.exitStatus == 127) {
        // The runner's files could not be written, or what it runs could not
        // be started; its last line says which.
        r.kind = RunEnd::Environment;
        size_t last = err.find_last_of('\n', err.size() >= 2 ? err.size() - 2 : 0);
        r.text = err.empty() ? runner + ": exit status " + std::to_string(r.exitStatus) + ", nothing said"
                             : err.substr(last == std::string::npos ? 0 : last + 1);
        while (!r.text.empty() && r.text.back() == '\n')
            r.text.pop_back();
    } else if (r.exitStatus == 2) {
        r.kind = RunEnd::BadInput;
        size_t eol = err.find('\n');
        r.text = err.substr(0, eol);
    } else if (r.text.rfind("jump to address 0", 0) == 0) {
        r.kind = RunEnd::Jump;
    } else if (r.text.rfind("power cut", 0) == 0) {
        r.kind = RunEnd::PowerCut;
    } else {
        r.kind = RunEnd::Other;
        if (r.text.empty())
            r.text = "no end reported (exit status " + std::to_string(r.exitStatus) + ")";
    }
    return r;
}

// Runs argv with standard output discarded and standard error read back
// through a pipe, so that what the runner says reaches the campaign even when
// the folder of its files is full; kills it after timeout seconds.
RunEnd spawnAndWait(const std::vector<std::string> &argv, double timeout)
{
    RunEnd r;
    pid_t pid = -1;
    int errFd = -1;
    if (!startRunner(argv, pid, errFd, r))
        return r;
    ErrReader err(errFd);
    int status = 0;
    bool hung = false;
    if (!waitForRunner(pid, timeout, err, status, hung, r))
        return r;
    return classifyEnd(argv[0], status, hung, timeout, err.text());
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

bool startsWith(const std::string &s, const char *p) { return s.rfind(p, 0) == 0; }

// Which partition a checker finding is about: an id, -1 for the bad-block
// table, -2 for the partition table or meta record.
int findingSubject(const std::string &f)
{
    if (startsWith(f, "bad-block table:"))
        return -1;
    if (startsWith(f, "partition table:") || startsWith(f, "meta record:"))
        return -2;
    int id = -1;
    if (std::sscanf(f.c_str(), "partition %d ", &id) == 1 && id >= 0 && id < fwcheck::kNumPartitions)
        return id;
    return -2;
}

// The findings of a "; "-joined list, one each.
std::vector<std::string> splitFindings(const std::string &joined)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < joined.size()) {
        size_t end = joined.find("; ", at);
        out.push_back(joined.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? joined.size() : end + 2;
    }
    return out;
}

// A table that holds late-developed bad a block which the flash shows as
// good, where the utility's mark of that block could not be programmed: the
// table is then the only record of the failed block, as it should be.
bool onlyUnmarkableBlocks(const std::string &bbt, const std::string &t)
{
    bool any = false;
    for (const std::string &f : splitFindings(bbt)) {
        unsigned b = 0;
        char copy[16] = {};
        if (std::sscanf(f.c_str(), "bad-block table: block %u is late-developed bad in the %15s copy but good by its marks", &b,
                        copy) != 2)
            return false;
        if (t.find("Program failed. <block " + std::to_string(b) + ", page 2, pages 2>.") == std::string::npos)
            return false;
        any = true;
    }
    return any;
}

// Whether the last line of a transcript is a failure line of the page layer:
// an erase or program that failed, or a read with an uncorrectable error.
bool endsWithPageFailure(const std::string &t)
{
    size_t end = t.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return false;
    size_t start = t.find_last_of("\r\n", end);
    std::string last = t.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
    return startsWith(last, "ZelvNonOS_NandErase failed (block ") || startsWith(last, "ZelvNonOS_NandProgram failed (block ") ||
           last == "ZelvNonOS_NandRead ECC error";
}

// The pages that the chip of a scenario reads with more flipped bits in a
// sector than the code corrects. The faults on one sector of a page flip
// prefixes of one sequence of bit positions (fixed by the seed and the place),
// so a bit is flipped when an odd number of them reach it.
std::vector<fwcheck::PageRef> uncorrectablePages(const sim::NandFaults &f)
{
    std::map<std::pair<uint32_t, uint32_t>, std::map<uint32_t, std::vector<uint32_t>>> bySector;
    for (const sim::BitFlipFault &b : f.bitFlips)
        bySector[{b.block, b.page}][b.sector].push_back(b.count);
    std::vector<fwcheck::PageRef> out;
    for (const auto &pg : bySector) {
        bool uncorrectable = false;
        for (const auto &sec : pg.second) {
            uint32_t longest = *std::max_element(sec.second.begin(), sec.second.end()), flipped = 0;
            for (uint32_t i = 0; i < longest; i++) {
                uint32_t reach = 0;
                for (uint32_t c : sec.second)
                    reach += c > i;
                flipped += reach & 1;
            }
            uncorrectable = uncorrectable || flipped > 6;
        }
        if (uncorrectable)
            out.push_back({pg.first.first, pg.first.second});
    }
    return out;
}

// Whether a checker finding is a table copy found on a page that the chip of
// the run reads uncorrectable (a read fault of the scenario, not of the data).
bool unreadableCopy(const std::string &f, const std::vector<fwcheck::PageRef> &unreadable)
{
    unsigned b = 0;
    char copy[16] = {};
    if (std::sscanf(f.c_str(), "bad-block table: %15s copy in block %u: page 0 uncorrectable", copy, &b) != 2 ||
        f.find(": page 0 uncorrectable") == std::string::npos)
        return false;
    for (const fwcheck::PageRef &u : unreadable)
        if (u.block == b && u.page == 0)
            return true;
    return false;
}

// Whether every bad-block table finding names a block among the top 64, where
// the table copies live.
bool onlyCopyBlocks(const std::string &bbt)
{
    bool any = false;
    for (const std::string &f : splitFindings(bbt)) {
        unsigned b = 0;
        if (std::sscanf(f.c_str(), "bad-block table: block %u is", &b) != 1 || b < fwcheck::kBlocks - 64 || b >= fwcheck::kBlocks)
            return false;
        any = true;
    }
    return any;
}

// The line of a block classification whose read of the marks failed (the
// block is then taken for factory-bad).
const char *const kClassifyFailedLine = "ZelvNand_Read failed, treat this block as bad block!";

// Why the bad-block table on flash may differ from the marks through the
// flash's fault, by the lines of the transcript: a table copy that could not
// be written, or a block classified bad because its marks could not be read
// (or were read through random bit flips). Empty when nothing explains it.
std::string tableExplanation(const std::string &t, const sim::NandFaults &f, const std::string &bbt)
{
    if (onlyUnmarkableBlocks(bbt, t))
        return "a failed block whose mark could not be written is held bad by the table";
    static const char *const kWriteLines[] = {
        "Erase failed. <block",   "Program failed. <block", "Read failed. <block", "Check failed. <block",
        "Check spare failed. <block", "No space left to write bad block table.", "Update BBT failed!",
    };
    for (const char *l : kWriteLines)
        if (t.find(l) != std::string::npos)
            return "a table copy could not be written";
    if (t.find(kClassifyFailedLine) != std::string::npos ||
        t.find("Read spare failed <block") != std::string::npos)
        return "a block was classified after a failed read of its marks";
    if (f.randomBitflipRate > 0)
        return "marks read through random bit flips";
    return "";
}

// Names of the ways in which an image that the record calls programmed was
// found lost, by what the transcript and the flash show of the cause.
const char *const kUnmarked = "image around a failed block that neither its mark nor the table on flash holds bad";
const char *const kTableBlockHeldBad = "partition table in a block held bad after its mark failed";
const char *const kStale = "image behind a stale bad-block table";
const char *const kTableLost = "partition table lost when its blocks failed";
const char *const kTableRebuilt = "partition table rebuilt after a failed read";
const char *const kSkippedUnmarked = "image around a block skipped as factory-bad that carries no mark";
const char *const kTableStale = "partition table behind a stale bad-block table";
const char *const kBlockZero = "block 0 marked bad but good in the table";

// Block named by "(block N page" in a checker finding, -1 if none.
int problemBlock(const std::string &f)
{
    size_t at = f.find("(block ");
    int b = -1;
    if (at == std::string::npos || std::sscanf(f.c_str() + at, "(block %d page", &b) != 1)
        return -1;
    return b;
}

bool markFailed(const std::string &transcript, int block)
{
    return transcript.find("mark bad block failed. <block " + std::to_string(block) + ">") != std::string::npos;
}

// Whether the block carries the utility's own marks (pages 2 and 3).
bool lateMarked(const uint8_t *flash, int block)
{
    for (uint32_t pg = 2; pg < 4; pg++)
        if (flash[((size_t)block * kPagesPerBlock + pg) * fwcheck::kPageBytes + kMainBytes] != 0xFF)
            return true;
    return false;
}

std::string causeOfLoss(int p, const fwcheck::Report &rep, const std::string &transcript, const uint8_t *flash)
{
    if (rep.parts[p].state == fwcheck::PartState::NotRecorded) {
        for (const std::string &f : rep.findings)
            if (startsWith(f, "partition table: no good block"))
                return kTableLost;
        for (int b = 1; b <= 2; b++)
            if (markFailed(transcript, b))
                return lateMarked(flash, b) ? kStale : kUnmarked;
        for (int b = 1; b <= 2; b++)
            if (transcript.find("Program failed. <block " + std::to_string(b) + ", page 2, pages 2>.") != std::string::npos)
                return kTableBlockHeldBad;
        if (transcript.find("Can't get ptb, erase it") != std::string::npos)
            return kTableRebuilt;
        return "programmed image not recorded";
    }
    for (const std::string &f : rep.findings) {
        if (findingSubject(f) != p)
            continue;
        int b = problemBlock(f);
        if (b < 0)
            continue;
        if (lateMarked(flash, b))
            return kStale;
        if (markFailed(transcript, b))
            return kUnmarked;
        if (transcript.find("initial bad block found. <block " + std::to_string(b) + ">") != std::string::npos)
            return kSkippedUnmarked;
    }
    return "programmed image not intact";
}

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

// The runner's command line for a run whose files are named BASE.nand (the
// flash), .rec, .log (the transcript) and .json (the statistics).
std::vector<std::string> runnerCommand(const Setup &setup, const std::string &base,
                                       const std::vector<std::string> &faults)
{
    std::vector<std::string> a = {setup.fwprogHost, "--payload", setup.payload, "--nand", base + ".nand",
                                  "--record", base + ".rec", "--transcript", base + ".log", "--stats-json",
                                  base + ".json", "--quiet"};
    a.insert(a.end(), faults.begin(), faults.end());
    return a;
}

// Removes the files runnerCommand names for base.
void removeRunFiles(const std::string &base)
{
    for (const char *ext : {".nand", ".rec", ".log", ".json"})
        std::remove((base + ext).c_str());
}

// What is wrong with the result record a run left (the file's bytes, empty
// when there is none); nullptr when it is whole and carries its magic.
const char *recordProblem(const std::string &rec)
{
    if (rec.size() != sizeof(ZELV_FWPROG_RESULT_s))
        return "no 68-byte result record written";
    if (le32(reinterpret_cast<const uint8_t *>(rec.data()) + offsetof(ZELV_FWPROG_RESULT_s, Magic)) !=
        ZELV_FWPROG_RESULT_MAGIC)
        return "result record magic wrong";
    return nullptr;
}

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
        fail(kindPrefix + "factory mark lost", "factory-bad block(s) " + blocks + " no longer carry the maker's mark");
    }
    if (!reachedEnd)
        return;
    std::string json;
    readFile(base_ + ".json", json);
    long long lastWrite = statsNumber(json, "last_write_at_console_byte");
    size_t start = checkStart(transcript);
    if (lastWrite < 0) {
        fail("runner error", "no last_write_at_console_byte in the runner's statistics");
        return;
    }
    if (start != std::string::npos && (size_t)lastWrite >= start)
        fail(kindPrefix + "end-of-run check wrote to the flash",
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
        fail(kindPrefix + "record", problem);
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
            fail(kindPrefix + "record", "flag of partition " + std::to_string(p) + " does not match the payload");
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
            fail(kindPrefix + kBlockZero, bbt);
        else if (!explained.empty())
            o_.explained.push_back(kindPrefix + "bad-block table differs from the marks: " + explained +
                                   (phase == Phase::Rerun ? " (first run)" : ""));
        else
            fail(kindPrefix + "bad-block table disagrees", bbt);
    }
    if (!other.empty()) {
        // A table block that the copies on flash still hold as good although
        // its marks say otherwise: the records are read from the wrong block.
        bool staleTable = false;
        for (uint32_t b = plan_[fwcheck::kTablePartition].start;
             b < plan_[fwcheck::kTablePartition].start + plan_[fwcheck::kTablePartition].count; b++)
            staleTable = staleTable || bbt.find("block " + std::to_string(b) + " is good in the") != std::string::npos;
        fail(kindPrefix + (staleTable ? kTableStale : success ? "SUCCESS but flash inconsistent" : "flash inconsistent"),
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
                    fail(kindPrefix + "failed", "partition " + std::to_string(p) + " " + fwcheck::kPartitionNames[p] +
                                                    " code -" + std::to_string(rf.code[p]));
            }
    // A failed image of the first run needs a fault that can reach it.
    if (!rerun)
        for (int p = 0; p < fwcheck::kNumPartitions; p++)
            if (rf.present[p] && rf.code[p] != 0) {
                if (faultReaches(p))
                    o_.explained.push_back("first-run image failure under faults");
                else
                    fail("image failed without a fault to explain it",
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
            fail(kindPrefix + "unexpected power cut", end.text);
        } else {
            // What the cut run did to the bad-block table carries over to the rerun.
            firstTableExplained_ = tableExplanation(transcript, s_.faults, "");
            firstClassifyFailed_ = transcript.find(kClassifyFailedLine) != std::string::npos;
            cutInPageFailure_ = endsWithPageFailure(transcript);
        }
        return false;
    case RunEnd::Hung:
        fail(kindPrefix + "hang", end.text);
        return false;
    case RunEnd::Other:
        fail(kindPrefix + "no end", end.text);
        return false;
    case RunEnd::BadInput:
        fail("runner error", end.text);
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
        fail(kindPrefix + "record", "exit status " + std::to_string(end.exitStatus) + " disagrees with the record");

    if (!flash.data()) {
        fail("runner error", "flash file " + flash_ + " missing or of the wrong size");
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

} // namespace

int checkRunner(const Setup &setup, std::string &why)
{
    const std::string base = setup.workDir + "/reference";
    RunEnd end = spawnAndWait(runnerCommand(setup, base, {}), setup.timeoutSeconds);
    std::string rec;
    readFile(base + ".rec", rec);
    if (!setup.keepFiles)
        removeRunFiles(base);
    switch (end.kind) {
    case RunEnd::Jump:
        if (const char *problem = recordProblem(rec)) {
            why = "environment: " + setup.fwprogHost + ": did not complete a clean run: " + problem;
            return 3;
        }
        return 0;   // its verdict is the scenarios' to judge
    case RunEnd::BadInput:
        // The runner's own refusal (of the payload, say) is bad input; a
        // program that refuses the runner's options is no runner.
        if (startsWith(end.text, "fwprog-host: ")) {
            why = end.text;
            return 2;
        }
        why = "environment: " + setup.fwprogHost + ": not a host runner: it refused a clean run: " +
              (end.text.empty() ? "exit status 2" : end.text);
        return 3;
    case RunEnd::NotStarted:
    case RunEnd::Environment:
        why = "environment: " + end.text;
        return 3;
    case RunEnd::PowerCut:
    case RunEnd::Other:
    case RunEnd::Hung:
        break;
    }
    why = "environment: " + setup.fwprogHost + ": did not complete a clean run: " + end.text;
    if (end.exitStatus >= 0 && end.text.find("exit status") == std::string::npos)
        why += " (exit status " + std::to_string(end.exitStatus) + ")";
    return 3;
}

Outcome runScenario(const Scenario &s, const Setup &setup)
{
    Outcome o;
    o.index = s.index;
    Judge j(s, setup, o);
    j.run();
    return o;
}

} // namespace campaign
