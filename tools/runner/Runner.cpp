/*
 * Carries one run from its command line to its exit status. A runner calls addOptions and parse to
 * fill Options, checkFiles to lock and open the files, prepare to set up the SoC model, and, once
 * its own run is over, finish with an Outcome. Options is the shared state: its RunFiles hold
 * every descriptor from checkFiles on, and its nand member carries the flash descriptor and the
 * fault scenario to the chip. In finish the flash goes back first, then the other outputs up to
 * the first failure, then stale outputs are removed and the summary is printed. Steps that can
 * fail report through a string, where empty means success, or through a status, where -1 means go
 * on.
 */
#include "Runner.h"

#include "CommandLine.h"
#include "FaultOptions.h"

#include "SimFio.h"
#include "SimNand.h"
#include "ZelvNAND_PartitionName.h"
#include "ZelvTypes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace runner {

namespace {

// Set when the program's statics are initialised, so that wallSeconds also covers option parsing
// and file checks, while runWallSeconds holds just the span the runner measured.
const std::chrono::steady_clock::time_point g_started = std::chrono::steady_clock::now();

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Opens the flash file and locks it for the run; a missing one is made as a
// new file where the name leads. The exit status and its line in err, else -1.
int openFlash(Options &opt, std::string &err)
{
    const std::string &path = opt.nandPath;
    RunFiles &f = opt.files;
    // Opened without O_CREAT, so a path that does not exist shows up as ENOENT and takes the
    // new-file branch; any other failure, such as a refused permission, ends the run with status
    // 2.
    f.flashFd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool isNew = false;
    if (f.flashFd < 0 && errno == ENOENT) {
        std::string land = hostio::landingPath(path, err);
        if (land.empty() || !f.newFlash.create(land, err, path))
            return kExitBadInput;
        // newFlash keeps its own descriptor for placing the file later, so flashFd is a duplicate
        // that ~RunFiles can close by itself. The 3 keeps the duplicate clear of standard input,
        // output and error.
        f.flashFd = fcntl(f.newFlash.fd(), F_DUPFD_CLOEXEC, 3);
        if (f.flashFd < 0) {
            err = hostio::ioError(path, "cannot be opened", errno);
            return kExitBadInput;
        }
        isNew = true;
    } else if (f.flashFd < 0) {
        err = hostio::ioError(path, "cannot be opened", errno);
        return kExitBadInput;
    }
    // LOCK_NB makes a second run on the same file fail at once instead of waiting for the first to
    // end. The lock belongs to the open file, not to the descriptor number, so it holds until the
    // last duplicate is closed.
    if (flock(f.flashFd, LOCK_EX | LOCK_NB) != 0) {
        err = errno == EWOULDBLOCK ? hostio::printableName(path) + ": in use by another run"
                                   : hostio::ioError(path, "cannot be locked", errno);
        return kExitBadInput;
    }
    struct stat st {};
    // Examines the open, locked descriptor and not the path, so the answer is about the very file
    // the run will use even if the name is changed meanwhile.
    if (fstat(f.flashFd, &st) != 0) {
        err = hostio::ioError(path, "cannot be read", errno);
        return kExitBadInput;
    }
    if (!isNew && !S_ISREG(st.st_mode)) {
        err = hostio::printableName(path) + ": not a regular file";
        return kExitBadInput;
    }
    // The size must match the geometry exactly; a file one byte short or long is refused before
    // the chip sees it. A new file is exempt because it has just been created and has no contents
    // yet.
    if (!isNew && uint64_t(st.st_size) != opt.nand.geometry.imageBytes()) {
        err = hostio::printableName(path) + ": " + std::to_string(st.st_size) + " bytes, a flash image of this chip has " +
              std::to_string(opt.nand.geometry.imageBytes());
        return kExitBadInput;
    }
    // The chip works through this descriptor while RunFiles still owns and closes it, so opt has
    // to outlive the chip's use of the file.
    opt.nand.imageFd = f.flashFd;
    opt.nand.imageNew = isNew;
    return -1;
}

// Writes the flash file back and, when it is new, puts it in place. Empty
// when done, else the line.
std::string finishFlash(sim::Soc &soc, Options &opt)
{
    std::string err;
    RunFiles &f = opt.files;
    // The flush precedes place, so a new flash file gets its name once its contents are complete.
    // A flush that fails leaves the new file without its name.
    if (!soc.flash().chip().flush(err))
        return err;
    // EEXIST means the name was free when openFlash looked and has been taken since. The other
    // run's file is kept and this one's is given up.
    if (f.newFlash.isOpen() && !f.newFlash.place(false, err))
        return errno == EEXIST ? hostio::printableName(opt.nandPath) +
                                     ": made by another run meanwhile; this run's flash is not kept"
                               : err;
    return "";
}

// Writes one output whole. Empty when done, else the line.
std::string commitOutput(hostio::OutputFile &out, const void *data, size_t size)
{
    std::string err;
    // An output that was not asked for counts as done. Callers of writeOutput therefore test
    // isOpen first, otherwise a path that was not written would be listed as this run's.
    if (!out.isOpen())
        return "";
    if (!out.write(data, size, err) || !out.commit(err))
        return err;
    return "";
}

// What a run stopped by a signal after its write-back left, for its last line.
std::string leftLine(const std::vector<std::string> &written, const std::vector<std::string> &removed,
                     const std::string &why)
{
    auto list = [](const std::vector<std::string> &names) {
        std::string t;
        for (const std::string &n : names)
            t += (t.empty() ? "" : ", ") + hostio::printableName(n);
        return t;
    };
    // With written {a, b}, removed {c} and no failure the line reads "this run's files: a, b;
    // removed: c"; with nothing written it starts "this run's files: none".
    std::string line = "this run's files: " + (written.empty() ? std::string("none") : list(written));
    if (!removed.empty())
        line += "; removed: " + list(removed);
    if (!why.empty())
        line += "; not written: " + why;
    return line;
}

} // namespace

// Closing flashFd gives up the lock unless another duplicate is still open. The class cannot be
// copied, so the descriptor is not closed twice through a copy.
RunFiles::~RunFiles()
{
    if (flashFd >= 0)
        close(flashFd);
}

int fail(const char *prog, int status, const std::string &why)
{
    std::string line = why;
    // Keeps the message to one line whatever a library put in it: "a\nb\n" becomes "a b " here and
    // "a b" after the trimming.
    std::replace(line.begin(), line.end(), '\n', ' ');
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    std::fprintf(stderr, "%s: %s\n", prog, line.c_str());
    return status;
}

// CLI11 keeps references to the members bound here, so opt must stay where it is until parse has
// run.
void addOptions(CLI::App &app, Options &opt, bool cpuTimeCounted)
{
    opt.cpuTimeCounted = cpuTimeCounted;
    const char *statsHelp = cpuTimeCounted
        ? "print modeled time by cause (array, bus, console, CPU at the Cortex clock, one cycle per instruction), "
          "flash operation counts, instructions executed and wall time"
        : "print modeled time by cause (array, bus, console; the firmware's own CPU time counts as zero in the "
          "host build), flash operation counts and wall time";
    hostio::addFile(app, "--nand", opt.nandPath, "flash contents, nanddump layout; created blank if missing");
    hostio::addFile(app, "--record", opt.recordPath, "where to write the 68-byte result record");
    hostio::addFile(app, "--transcript", opt.transcriptPath, "where to write the console transcript");
    hostio::addFile(app, "--trace", opt.tracePath, "where to write the register access trace");
    app.add_flag("--quiet", opt.quiet, "do not echo the console");
    app.add_flag("--stats", opt.stats, statsHelp);
    hostio::addFile(app, "--stats-json", opt.statsJsonPath, "write the statistics of --stats to this file as JSON");
    addFaultOptions(app, opt.faultArgs);
    app.footer(hostio::kNumbersHelp);
}

int parse(const char *prog, CLI::App &app, Options &opt, int argc, char **argv)
{
    int st = hostio::parseCommandLine(app, prog, argc, argv);
    // Zero counts as an end too: it is the status after --help, and the run must not go on.
    if (st >= 0)
        return st;
    std::string err;
    // The fault values are checked against opt.nand.geometry, so the runner must have settled the
    // geometry before calling parse.
    if (!applyFaultArgs(opt.faultArgs, opt.nand, err))
        return fail(prog, 2, err);
    return -1;
}

// The checks that need no open file come first, so a bad scenario or a name clash is refused
// before the flash is locked or a new file created.
int checkFiles(const char *prog, Options &opt, const std::vector<hostio::Named> &inputs)
{
    std::string err;
    // The chip is given the open file (openFlash): the name is only for its
    // messages.
    opt.nand.imagePath = hostio::printableName(opt.nandPath);
    if (!sim::validateNandConfig(opt.nand, err))
        return fail(prog, kExitBadInput, err);
    err = hostio::checkClashes(inputs, {{"--nand", opt.nandPath},
                                         {"--record", opt.recordPath},
                                         {"--transcript", opt.transcriptPath},
                                         {"--trace", opt.tracePath},
                                         {"--stats-json", opt.statsJsonPath}});
    if (!err.empty())
        return fail(prog, kExitBadInput, err);
    // Comes before the first file is created, so that no new file exists without the signal
    // handling in place.
    hostio::installCleanupOnSignals();
    // Without --nand, flashFd stays -1 and no descriptor is handed to the chip; finish uses the
    // same -1 to leave the flash out of the list of written files.
    if (!opt.nandPath.empty()) {
        int st = openFlash(opt, err);
        if (st >= 0)
            return fail(prog, st, err);
    }
    RunFiles &f = opt.files;
    // An output with an empty path stays closed, and later steps ask isOpen rather than look at
    // the path again.
    for (auto o : {std::make_pair(&opt.recordPath, &f.record), std::make_pair(&opt.transcriptPath, &f.transcript),
                   std::make_pair(&opt.tracePath, &f.trace), std::make_pair(&opt.statsJsonPath, &f.statsJson)})
        if (!o.first->empty() && !o.second->open(*o.first, err))
            return fail(prog, kExitBadInput, err);
    return -1;
}

// Needs a successful checkFiles first: the trace descriptor and the flash descriptor inside
// opt.nand are both set there. Errors come back as text for the caller to print.
std::string prepare(sim::Soc &soc, const Options &opt)
{
    std::string err;
    if (opt.files.trace.isOpen() && !soc.trace().openFd(opt.files.trace.fd()))
        return hostio::ioError(opt.tracePath, "cannot be written", errno);
    if (!soc.flash().configure(opt.nand, err))
        return err;
    if (!opt.quiet)
        soc.setConsoleEcho(stdout);
    return "";
}

// Reads the counters as they stand at the call, so finish calls it after the flash is written
// back; wallSeconds then includes that write-back.
Stats collectStats(const char *prog, sim::Soc &soc, const Options &opt, const Outcome &out)
{
    Stats s;
    s.runner = prog;
    s.modeledPs = soc.clock().now();
    for (int c = 0; c < sim::kTimeCauses; ++c)
        s.causePs[c] = soc.clock().spent(static_cast<sim::TimeCause>(c));
    s.cpuTimeCounted = opt.cpuTimeCounted;
    const sim::NandCounters &n = soc.flash().chip().counters();
    s.pageReads = n.pageReads;
    s.pagePrograms = n.pagePrograms;
    s.blockErases = n.blockErases;
    s.lastWriteConsoleBytes = n.lastWriteConsoleBytes;
    s.instructions = out.instructions;
    s.wallSeconds = seconds(std::chrono::steady_clock::now() - g_started);
    s.runWallSeconds = seconds(out.runWall);
    // The times come from the geometry the chip is using, so they describe the chip that did the
    // counted work.
    const sim::NandArrayTimes &t = soc.flash().chip().geometry().times;
    s.pageReadNs = t.pageReadNs;
    s.pageProgramNs = t.pageProgramNs;
    s.blockEraseNs = t.blockEraseNs;
    s.busBytes = soc.flash().busBytes();
    s.busDataPs = soc.flash().busDataPs();
    s.consoleChars = soc.uart0().bytesSent();
    s.consoleLinePs = soc.uart0().linePs();
    return s;
}

std::string formatStats(const Stats &s)
{
    // Times are kept as whole picoseconds and turned into floating-point seconds just for this
    // text; statsJson writes the integers unchanged.
    auto sec = [](uint64_t ps) { return double(ps) / double(sim::kPsPerSecond); };
    char buf[512];
    std::string t;
    std::snprintf(buf, sizeof buf, "modeled time: %.6f s (array %.6f s, bus %.6f s, console %.6f s, cpu %.6f s%s)\n",
                  sec(s.modeledPs), sec(s.causePs[int(sim::TimeCause::Array)]), sec(s.causePs[int(sim::TimeCause::Bus)]),
                  sec(s.causePs[int(sim::TimeCause::Console)]), sec(s.causePs[int(sim::TimeCause::Cpu)]),
                  s.cpuTimeCounted ? ", one cycle per instruction" : ": the host build counts the firmware's own time as zero");
    t += buf;
    std::snprintf(buf, sizeof buf, "flash operations: %" PRIu64 " page reads, %" PRIu64 " page programs, %" PRIu64 " block erases\n",
                  s.pageReads, s.pagePrograms, s.blockErases);
    t += buf;
    // The line is left out when the runner gave no count. For 50,000,000 instructions in 2 s it
    // shows 25.0 million per second; a run time of zero shows 0.0 instead of dividing by it.
    if (s.instructions) {
        std::snprintf(buf, sizeof buf, "instructions: %" PRIu64 " (%.1f million per second of run wall time)\n", *s.instructions,
                      s.runWallSeconds > 0 ? double(*s.instructions) / s.runWallSeconds / 1e6 : 0.0);
        t += buf;
    }
    std::snprintf(buf, sizeof buf, "wall time: %.3f s (run %.3f s)\n", s.wallSeconds, s.runWallSeconds);
    t += buf;
    return t;
}

std::string statsJson(const Stats &s)
{
    // The ordered type keeps the keys in the order they are added here; the plain json type would
    // sort them by name.
    nlohmann::ordered_json j;
    j["runner"] = s.runner;
    j["modeled_time_ps"] = {{"total", s.modeledPs},
                            {"array", s.causePs[int(sim::TimeCause::Array)]},
                            {"bus", s.causePs[int(sim::TimeCause::Bus)]},
                            {"console", s.causePs[int(sim::TimeCause::Console)]},
                            {"cpu", s.causePs[int(sim::TimeCause::Cpu)]}};
    j["cpu_time_counted"] = s.cpuTimeCounted;
    j["flash"] = {{"page_reads", s.pageReads},
                  {"page_programs", s.pagePrograms},
                  {"block_erases", s.blockErases},
                  {"last_write_at_console_byte", s.lastWriteConsoleBytes}};
    // Null stands for "not counted", which keeps the key present for both runners and distinct
    // from a count of zero.
    j["instructions"] = s.instructions ? nlohmann::ordered_json(*s.instructions) : nlohmann::ordered_json(nullptr);
    j["wall_time_s"] = s.wallSeconds;
    j["run_wall_time_s"] = s.runWallSeconds;
    j["work"] = {{"page_read_ns", s.pageReadNs},
                 {"page_program_ns", s.pageProgramNs},
                 {"block_erase_ns", s.blockEraseNs},
                 {"bus_bytes", s.busBytes},
                 {"bus_data_ps", s.busDataPs},
                 {"console_chars", s.consoleChars},
                 {"console_line_ps", s.consoleLinePs}};
    return j.dump(2) + "\n";
}

namespace {

// What the record says of the run.
struct Verdict {
    bool reached = false;                 // the run reached the jump to address 0
    // success implies magicOk: judge sets both from the magic and afterwards can just clear
    // success.
    bool magicOk = false, success = false;
    // Stays all zero unless the jump was reached with a record, so its fields mean something in
    // that case alone.
    ZELV_FWPROG_RESULT_s rec{};
};

Verdict judge(const Outcome &out)
{
    Verdict v;
    // The record is copied as raw bytes, so the structure must have exactly the size the runners
    // hand over; a change to either stops the build here.
    static_assert(sizeof v.rec == kRecordSize, "result record size");
    v.reached = out.end == sim::RunEnd::JumpToZero;
    if (v.reached && out.record) {
        // Copying avoids reading the structure through a byte pointer that may not be aligned for
        // it.
        std::memcpy(&v.rec, out.record, sizeof v.rec);
        v.magicOk = v.success = v.rec.Magic == ZELV_FWPROG_RESULT_MAGIC;
        for (int i = 0; i < ZELV_NUM_FW_PARTITION; ++i)
            if (v.rec.Flag[i] != 0 && (v.rec.Flag[i] >> 24) != 0)
                v.success = false;
    }
    return v;
}

// What the write-back did: the first failure (empty: none), the files that
// are this run's and those of an earlier run it removed.
struct WriteBack {
    std::string why;
    std::vector<std::string> written, removed;
};

// Writes one output whole and notes it. False when it failed (why set).
bool writeOutput(hostio::OutputFile &file, const std::string &path, const void *data, size_t size, WriteBack &wb)
{
    // Overwrites why, so it must be called while why is still empty; writeOutputs ensures this by
    // returning at the first failure.
    wb.why = commitOutput(file, data, size);
    if (!wb.why.empty())
        return false;
    wb.written.push_back(path);
    return true;
}

// Writes the outputs after the flash, the first failure ending the writing:
// what follows it is not left behind.
void writeOutputs(sim::Soc &soc, Options &opt, const Outcome &out, const Verdict &v, const std::optional<Stats> &stats,
                  WriteBack &wb)
{
    RunFiles &f = opt.files;
    // A flash file that could not be written back stops the other outputs as well, so none of them
    // describes a flash state that was not kept.
    if (!wb.why.empty())
        return;
    if (f.trace.isOpen()) {
        // The model has been writing to the trace's descriptor during the run, so it must finish
        // with the file before commit puts it in place. That is also why the trace has no write
        // call here.
        if (!soc.trace().closeFile()) {
            wb.why = hostio::ioError(opt.tracePath, "cannot be written", errno);
            return;
        }
        if (!f.trace.commit(wb.why))
            return;
        wb.written.push_back(opt.tracePath);
    }
    if (f.transcript.isOpen() &&
        !writeOutput(f.transcript, opt.transcriptPath, soc.transcript().data(), soc.transcript().size(), wb))
        return;
    // After a power cut or another early end, a record that happens to be in memory is not
    // written, since it is not the result of a completed run.
    if (v.reached && out.record && f.record.isOpen() && !writeOutput(f.record, opt.recordPath, out.record, kRecordSize, wb))
        return;
    if (f.statsJson.isOpen()) {
        // finish fills stats whenever this file is open, which is what makes the dereference
        // valid. The result of the last write needs no test, as wb.why already holds any failure.
        std::string doc = statsJson(*stats);
        writeOutput(f.statsJson, opt.statsJsonPath, doc.data(), doc.size(), wb);
    }
}

// An output this run did not write: one an earlier run left must not pass for it.
void removeUnwritten(sim::Soc &soc, Options &opt, WriteBack &wb)
{
    RunFiles &f = opt.files;
    // Repeated for the case where writeOutputs returned before reaching the trace, so the model is
    // done with the file before it is dealt with below.
    soc.trace().closeFile();
    // All four outputs are passed to removeOld, committed ones included, and those for which it
    // returns true are listed. The flash file is not among them: an existing one is not removed,
    // even after a failure.
    for (auto o : {std::make_pair(&f.trace, &opt.tracePath), std::make_pair(&f.transcript, &opt.transcriptPath),
                   std::make_pair(&f.record, &opt.recordPath), std::make_pair(&f.statsJson, &opt.statsJsonPath)})
        if (o.first->removeOld())
            wb.removed.push_back(*o.second);
}

// The summary on standard error: how the run ended, the record, the flash
// operations, the runner's own line and the statistics.
void printSummary(const char *prog, sim::Soc &soc, const Options &opt, const Outcome &out, const Verdict &v,
                  const std::optional<Stats> &stats)
{
    // Drops a message that merely repeats the name of the end, which would otherwise be printed
    // twice on the line.
    bool sayMsg = !out.message.empty() && out.message != sim::runEndName(out.end);
    std::fprintf(stderr, "%s: run ended: %s%s%s\n", prog, sim::runEndName(out.end), sayMsg ? ": " : "",
                 sayMsg ? out.message.c_str() : "");
    // A run that did not reach the jump gets neither a record nor a verdict line; exitStatus
    // explains it instead.
    if (v.reached && !out.record) {
        std::fprintf(stderr, "record: none (%s)\n", out.noRecordWhy.c_str());
        std::fprintf(stderr, "verdict: FAIL\n");
    } else if (v.reached) {
        std::fprintf(stderr, "record: magic 0x%08X%s, bad-block bits 0x%08X\n", v.rec.Magic, v.magicOk ? "" : " (wrong)",
                     v.rec.BadBlockInfo);
        for (int i = 0; i < ZELV_NUM_FW_PARTITION; ++i) {
            if (v.rec.Flag[i] == 0)
                continue;
            // The stored code is shown negated: flag 0x05001000 prints code -5 and length
            // 0x001000. A nonzero flag with code 0 is listed too, though it does not count against
            // the verdict.
            std::fprintf(stderr, "  %2d %-26s code %3d  length 0x%06X\n", i, ZelvNAND_PartitionName[i],
                         -int(v.rec.Flag[i] >> 24), v.rec.Flag[i] & 0xFFFFFFu);
        }
        std::fprintf(stderr, "verdict: %s\n", v.success ? "SUCCESS" : "FAIL");
    }
    const sim::NandCounters &n = soc.flash().chip().counters();
    std::fprintf(stderr, "flash: %llu page reads, %llu page programs, %llu block erases\n", (unsigned long long)n.pageReads,
                 (unsigned long long)n.pagePrograms, (unsigned long long)n.blockErases);
    if (!out.extra.empty())
        std::fprintf(stderr, "%s\n", out.extra.c_str());
    if (opt.stats)
        std::fputs(formatStats(*stats).c_str(), stderr);
}

// The exit status, its line printed.
int exitStatus(const char *prog, const Outcome &out, const Verdict &v, const std::string &why)
{
    // The order sets the priority. A run with the FAIL verdict whose transcript could not be
    // written exits with 4, not 1, and a power cut with a failed write-back gives 4, not 3.
    if (!why.empty())
        return fail(prog, kExitWriteFailed, why);
    if (!v.reached)
        return fail(prog, kExitNoEnd,
                    std::string("the run did not reach the jump to address 0 (") + sim::runEndName(out.end) + ")");
    // Checked from cause to effect: without a record the magic was not read, and with a wrong
    // magic the flags were not looked at, so each message names the first thing that went wrong.
    if (!v.success)
        return fail(prog, kExitFail, !out.record ? "the run left no result record"
                                     : !v.magicOk ? "the result record's magic is wrong"
                                                  : "the utility reported FAIL");
    return kExitSuccess;
}

} // namespace

int finish(const char *prog, sim::Soc &soc, Options &opt, const Outcome &out)
{
    std::fflush(stdout);
    // Ends an unfinished line of echoed console text so the summary starts on a line of its own.
    // The flushes before and after keep stdout and the summary on stderr in order when both go to
    // one terminal.
    if (!opt.quiet && !soc.transcript().empty() && soc.transcript().back() != '\n')
        std::fputc('\n', stdout);
    std::fflush(stdout);

    Verdict v = judge(out);
    WriteBack wb;
    {
        // A signal waits until the files are in place and the summary is
        // out, and then says what the run left.
        hostio::SignalHold hold;
        wb.why = finishFlash(soc, opt);
        // An empty result alone does not prove a file was written, since finishFlash also runs
        // without --nand; the descriptor shows whether there was one.
        if (wb.why.empty() && opt.files.flashFd >= 0)
            wb.written.push_back(opt.nandPath);
        // One set of statistics for --stats and --stats-json, taken once the flash is back.
        std::optional<Stats> stats;
        // Left empty when neither option was given. The condition must cover both readers,
        // writeOutputs and printSummary, as they dereference it without a check of their own.
        if (opt.stats || opt.files.statsJson.isOpen())
            stats = collectStats(prog, soc, opt, out);
        writeOutputs(soc, opt, out, v, stats, wb);
        removeUnwritten(soc, opt, wb);
        printSummary(prog, soc, opt, out, v, stats);
        // Comes last in the block because the line is built from the final lists in wb. The hold
        // ends at the closing brace, so a signal that came meanwhile ends the program there,
        // before exitStatus prints its own line.
        hold.sayOnSignal(prog, leftLine(wb.written, wb.removed, wb.why));
    }
    return exitStatus(prog, out, v, wb.why);
}

} // namespace runner
