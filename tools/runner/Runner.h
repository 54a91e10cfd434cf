// What the two runners (fwprog-host: the flow built for the host; fwprog-emu:
// the target image in the emulator) share: the options, the checks made
// before anything runs, the set-up of the SoC model, and the end of a run
// with its summary and exit status. Both runners therefore take the same
// options, refuse the same bad input and end alike.
//
// Exit status: 0 the run reached the jump to address 0 with a valid record
// and the SUCCESS verdict; 1 it reached the jump with the FAIL verdict or
// without a valid record; 2 bad options or files, or the flash file in use by
// another run (nothing run, no file touched); 3 the run did not reach the jump
// (power cut, model error, CPU fault, budget, parked core), or out of memory
// (the flash file left as it was); 4 the flash file
// or another output could not be written (the first failure named with its
// reason; no output is left half-written).
//
// Files: no output may name an input or another output. The flash file is
// locked for the run; a new one is built as a new file in its folder (at the
// end of its symlinks) and appears when the run ends. Every other output is
// written whole when the run ends, or not at all; once a run has started, an
// output file that it does not replace is removed, so that none describes an
// earlier run.
#ifndef TOOLS_RUNNER_RUNNER_H
#define TOOLS_RUNNER_RUNNER_H

#include "FaultOptions.h"
#include "HostFiles.h"
#include "SimFaults.h"
#include "Soc.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace runner {

constexpr size_t kRecordSize = 68;

// The exit statuses above.
enum Exit { kExitSuccess = 0, kExitFail = 1, kExitBadInput = 2, kExitNoEnd = 3, kExitWriteFailed = 4 };

// The files of a run, open from checkFiles to finish.
struct RunFiles {
    RunFiles() = default;
    RunFiles(const RunFiles &) = delete;
    RunFiles &operator=(const RunFiles &) = delete;
    ~RunFiles();
    int flashFd = -1;                     // the flash file, locked for the run
    hostio::NewFile newFlash;             // a new flash: built here, named at the end
    hostio::OutputFile record, transcript, trace, statsJson;
};

struct Options {
    sim::NandConfig nand;                 // chip file and fault scenario
    FaultArgs faultArgs;                  // the fault options as given, until parse applies them
    std::string nandPath, recordPath, transcriptPath, tracePath;
    bool quiet = false;
    bool stats = false;                   // print the run's statistics
    std::string statsJsonPath;            // and/or write them as JSON
    bool cpuTimeCounted = false;          // set by addOptions
    RunFiles files;                       // set by checkFiles
};

// Adds the shared options, the fault options among them, to app.
// cpuTimeCounted: whether the runner counts the firmware's own time (the
// emulator does, one cycle per instruction; the host build cannot and counts
// it as zero); the help and the statistics say which.
void addOptions(CLI::App &app, Options &opt, bool cpuTimeCounted);

// Parses the command line through app, then turns the fault options into
// the chip's fault scenario. Returns -1 to go on, otherwise the exit status
// (0 after --help, 2 on a bad option, the one line already printed).
int parse(const char *prog, CLI::App &app, Options &opt, int argc, char **argv);

// Checks the fault scenario against the chip, that no output names an input
// (the runner's payload, or its image and the ELF beside it) or another output,
// the flash file (not in use by another run, its size for the chip), and opens
// it and every output, before anything runs and without changing any file.
// The status to exit with (the line printed) when something is wrong, else -1.
int checkFiles(const char *prog, Options &opt, const std::vector<hostio::Named> &inputs);

// Opens the trace, gives the chip its file and faults, echoes the console
// unless quiet. Empty when all is well.
std::string prepare(sim::Soc &soc, const Options &opt);

// How the run ended, as the runner saw it.
struct Outcome {
    sim::RunEnd end = sim::RunEnd::None;
    std::string message;
    // The result record as left in memory (kRecordSize bytes), or null when
    // the runner could not read one.
    const uint8_t *record = nullptr;
    std::string noRecordWhy;              // why record is null
    std::string extra;                    // a runner's own summary line, if any
    std::optional<uint64_t> instructions; // executed (the emulator)
    std::chrono::steady_clock::duration runWall{};   // wall time of the run itself
};

// What --stats prints and --stats-json writes.
struct Stats {
    std::string runner;
    uint64_t modeledPs = 0;               // total modeled time
    uint64_t causePs[sim::kTimeCauses] = {};   // by sim::TimeCause; adds up to modeledPs
    bool cpuTimeCounted = false;
    uint64_t pageReads = 0, pagePrograms = 0, blockErases = 0;
    uint64_t lastWriteConsoleBytes = 0;   // console bytes sent when the flash was last written
    std::optional<uint64_t> instructions;
    double wallSeconds = 0;               // the whole process so far
    double runWallSeconds = 0;            // the run alone
    // The work done, for a bound on the time it needs: the chip's array
    // times, the data bytes on the NAND bus and their byte cycles alone, the
    // characters sent and their line time.
    uint32_t pageReadNs = 0, pageProgramNs = 0, blockEraseNs = 0;
    uint64_t busBytes = 0, busDataPs = 0;
    uint64_t consoleChars = 0, consoleLinePs = 0;
};
Stats collectStats(const char *prog, sim::Soc &soc, const Options &opt, const Outcome &out);
// The text of --stats (lines, each ending in a newline).
std::string formatStats(const Stats &s);
// The JSON document of --stats-json.
std::string statsJson(const Stats &s);

// Writes back the flash file, the trace, the transcript, the record and the
// statistics, removes the earlier files of the outputs not written, prints
// the summary to standard error and returns the exit status. SIGINT and
// SIGTERM are held meanwhile (unless the caller ignores them); one that came
// says in one line what the run left, and ends the program.
int finish(const char *prog, sim::Soc &soc, Options &opt, const Outcome &out);

// Prints "prog: why" to standard error and returns status.
int fail(const char *prog, int status, const std::string &why);

} // namespace runner

#endif
