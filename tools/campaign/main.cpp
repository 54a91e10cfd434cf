// campaign: runs seeded fault scenarios of the NAND flash programming utility
// through the host runner and judges each with the flash checker.
//
//   campaign [--seed S] [--scenarios N] [--start K] [--jobs J] [--scenario K]
//            [--fwprog-host PATH] [--fwcheck PATH] [--payload FILE]
//            [--tmpdir DIR] [--timeout SECONDS] [--keep]
//
// Scenarios K = start .. start + N - 1 of seed S run J at a time, each with its
// own files in a temporary folder that is removed at the end. --scenario K
// runs that one scenario alone and reports every step. A failing scenario
// prints its kind, its faults and the command lines that replay it.
//
// Before the first scenario, one clean run of the runner checks the payload
// and the runner: a payload the runner refuses is bad input, a runner that
// does not complete the run a problem of the environment.
//
// Exit status: 0 every scenario held, 1 at least one failed, 2 bad options or
// files, 3 a problem of the environment, not of the utility: the runner
// missing, not started or not completing a clean run, the temporary folder
// not made or full (a runner could not write its files), or a signal that
// stopped the campaign (the scenarios in progress end, the totals so far are
// printed, the folder is removed), out of memory, or an internal error: a
// scenario whose run the runner refused (the campaign's fault, not the
// utility's; it stops the campaign as a problem of the environment does); 4
// standard output could not be written. One line on standard error says which.
#include "Campaign.h"
#include "CommandLine.h"
#include "FwCheckInput.h"
#include "HostFiles.h"
#include "ProgramEnd.h"
#include "Scenario.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kExitEnvironment = 3, kExitUnwritten = 4;
constexpr uint64_t kMaxScenarios = 10000000;

// Set by SIGINT or SIGTERM: no new scenario starts, the ones running finish
// and clean up, and the totals are printed.
volatile std::sig_atomic_t g_stop = 0, g_signal = 0;
void onSignal(int sig)
{
    g_stop = 1;
    g_signal = sig;
}

std::string selfDir()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = 0;
    std::string p(buf);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

bool isDir(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(p.c_str(), W_OK) == 0;
}

// Removes the campaign's own folder and the files in it: the scenarios' files,
// and whatever a runner killed on its timeout left (its temporary flash file).
// Nothing in it is a folder, so one level is all there is to remove.
void removeScenarioFolder(const std::string &dir)
{
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink((dir + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(dir.c_str());
}

struct Totals {
    uint64_t scenarios = 0, overProgrammed = 0, cutsSampled = 0, cutsReached = 0, imagesVerified = 0;
    uint64_t firstSuccess = 0, firstFail = 0, rerunSuccess = 0, rerunFail = 0;
    uint64_t failedScenarios = 0;
    uint64_t badBlocks = 0, eraseFails = 0, programFails = 0, bitFlips = 0, randomFlips = 0, dmaErrors = 0;
    uint64_t knownScenarios = 0;
    std::map<std::string, uint64_t> failures, known, explained;

    // Adds what one scenario injected and what its runs ended with; the
    // failures are counted where they are reported.
    void count(const campaign::Scenario &s, const campaign::Outcome &o)
    {
        scenarios++;
        overProgrammed += o.overProgrammed;
        cutsSampled += o.cutSampled;
        cutsReached += o.cutReached;
        imagesVerified += o.imagesVerified;
        if (o.first.kind == campaign::RunEnd::Jump)
            (o.firstSuccess ? firstSuccess : firstFail)++;
        if (o.rerun.kind == campaign::RunEnd::Jump)
            (o.rerunSuccess ? rerunSuccess : rerunFail)++;
        badBlocks += s.faults.badBlocks.size();
        eraseFails += s.faults.eraseFails.size();
        programFails += s.faults.programFails.size();
        bitFlips += s.faults.bitFlips.size();
        randomFlips += s.faults.randomBitflipRate > 0;
        dmaErrors += s.faults.dmaErrors.size();
        for (const std::string &e : o.explained)
            explained[e]++;
    }

    // The campaign's summary after the line naming the seed and the jobs.
    void print() const
    {
        std::printf("scenarios run:    %llu (%llu of them over a flash that a clean base run programmed)\n",
                    (unsigned long long)scenarios, (unsigned long long)overProgrammed);
        std::printf("power cuts:       %llu (sampled %llu; the others fell after the run's last write), %llu reruns\n",
                    (unsigned long long)cutsReached, (unsigned long long)cutsSampled,
                    (unsigned long long)cutsReached);
        std::printf("images verified:  %llu (claimed programmed by the record and found intact)\n",
                    (unsigned long long)imagesVerified);
        std::printf("first runs:       %llu SUCCESS, %llu FAIL, %llu power cut\n", (unsigned long long)firstSuccess,
                    (unsigned long long)firstFail, (unsigned long long)cutsReached);
        std::printf("reruns:           %llu SUCCESS, %llu FAIL\n", (unsigned long long)rerunSuccess,
                    (unsigned long long)rerunFail);
        std::printf("faults injected:  %llu factory-bad blocks, %llu erase failures, %llu program failures, %llu bit-flip "
                    "sites, %llu random bit-flip runs, %llu DMA errors\n",
                    (unsigned long long)badBlocks, (unsigned long long)eraseFails,
                    (unsigned long long)programFails, (unsigned long long)bitFlips,
                    (unsigned long long)randomFlips, (unsigned long long)dmaErrors);
        std::printf("explained by the faults:\n");
        if (explained.empty())
            std::printf("  none\n");
        for (const auto &e : explained)
            std::printf("  %-100s %llu\n", e.first.c_str(), (unsigned long long)e.second);
        std::printf("failures by kind:\n");
        if (failures.empty())
            std::printf("  none\n");
        for (const auto &f : failures)
            std::printf("  %-100s %llu\n", f.first.c_str(), (unsigned long long)f.second);
        if (!known.empty()) {
            std::printf("known faults (allowed, %llu scenarios):\n", (unsigned long long)knownScenarios);
            for (const auto &f : known)
                std::printf("  %-100s %llu\n", f.first.c_str(), (unsigned long long)f.second);
        }
        std::printf("campaign: %llu passed, %llu failed\n", (unsigned long long)(scenarios - failedScenarios),
                    (unsigned long long)failedScenarios);
    }
};

// Reads the payload's images and checks that the runner can be run: 0, or
// the exit status after the line that says why not.
int checkInputs(campaign::Setup &setup)
{
    std::string err;
    if (!fwcheck::loadExpected(setup.payload, setup.expected, err)) {
        std::fprintf(stderr, "campaign: %s\n", err.c_str());
        return 2;
    }
    struct stat st;
    int why = 0;
    if (access(setup.fwprogHost.c_str(), X_OK) != 0)
        why = errno;
    else if (stat(setup.fwprogHost.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        why = EISDIR;   // a folder passes for a program (its search permission), but cannot be started
    if (why != 0) {
        std::fprintf(stderr, "campaign: environment: %s\n",
                     hostio::ioError(setup.fwprogHost, "cannot be run", why).c_str());
        return kExitEnvironment;
    }
    return 0;
}

// Makes the campaign's own folder in tmp (the default folder when empty) as
// setup.workDir: 0, or the exit status after the line that says why not.
int makeWorkDir(std::string tmp, campaign::Setup &setup)
{
    if (tmp.empty()) {
        const char *t = std::getenv("TMPDIR");
        tmp = isDir("/dev/shm") ? "/dev/shm" : t && *t ? t : "/tmp";
    }
    std::string templ = tmp + "/campaign-XXXXXX";
    std::vector<char> tb(templ.begin(), templ.end());
    tb.push_back(0);
    if (!mkdtemp(tb.data())) {
        std::fprintf(stderr, "campaign: environment: %s\n",
                     hostio::ioError(tmp, "cannot hold the scenarios' folder", errno).c_str());
        return kExitEnvironment;
    }
    setup.workDir = tb.data();
    return 0;
}

// The campaign's folder at its end: kept, and said so, with --keep, else removed.
void leaveWorkDir(const campaign::Setup &setup)
{
    if (setup.keepFiles)
        std::printf("campaign: files kept in %s\n", hostio::printableName(setup.workDir).c_str());
    else
        removeScenarioFolder(setup.workDir);
}

// What the scenarios' outcomes add up to, reported as each one ends (from
// any worker), and the campaign's verdict at the end.
class Reporter {
public:
    Reporter(const std::vector<std::string> &allowed, bool single, size_t planned)
        : allowed_(allowed), single_(single), planned_(planned)
    {
    }

    void report(const campaign::Scenario &s, const campaign::Outcome &o)
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!o.environment.empty() || !o.internalError.empty()) {
            if (stopped_.empty())
                stopped_ = (o.environment.empty() ? "internal error: scenario " : "environment: scenario ") +
                           std::to_string(o.index) + ": " + (o.environment.empty() ? o.internalError : o.environment);
            g_stop = 1;
            return;
        }
        tot_.count(s, o);
        for (const std::string &l : o.log)
            std::printf("%s\n", l.c_str());
        if (!o.failures.empty())
            printFailures(s, o);
        if (!single_ && tot_.scenarios % 250 == 0)
            std::fprintf(stderr, "campaign: %llu of %zu scenarios done\n", (unsigned long long)tot_.scenarios,
                         planned_);
        std::fflush(stdout);
    }

    // Prints the totals and returns the campaign's exit status, after the
    // line on standard error that a problem of the environment calls for.
    int conclude(uint64_t seed, unsigned jobs, double secs) const
    {
        if (g_stop)
            std::printf("\ncampaign: stopped after %llu of %zu scenarios\n", (unsigned long long)tot_.scenarios,
                        planned_);
        std::printf("\ncampaign: seed %llu, %llu scenarios, %u jobs, %.1f s\n", (unsigned long long)seed,
                    (unsigned long long)tot_.scenarios, jobs, secs);
        tot_.print();
        std::fflush(stdout);
        if (!stopped_.empty()) {
            std::fprintf(stderr, "campaign: %s\n", stopped_.c_str());
            return kExitEnvironment;
        }
        if (g_signal) {
            std::fprintf(stderr, "campaign: environment: stopped by signal %d (%s)\n", int(g_signal),
                         strsignal(int(g_signal)));
            return kExitEnvironment;
        }
        return tot_.failedScenarios ? 1 : 0;
    }

private:
    // The failures of a scenario, each FAILED or KNOWN (allowed) by its kind,
    // then its faults and the command lines that replay it.
    void printFailures(const campaign::Scenario &s, const campaign::Outcome &o)
    {
        bool failed = false;
        for (const auto &f : o.failures) {
            std::string k = f.first;
            for (const char *run : {"rerun ", "base run "})
                if (k.rfind(run, 0) == 0)
                    k = k.substr(std::strlen(run));
            bool isKnown = std::find(allowed_.begin(), allowed_.end(), k) != allowed_.end();
            failed = failed || !isKnown;
            (isKnown ? tot_.known : tot_.failures)[f.first]++;
            std::printf("%s scenario %llu: %s: %s\n", isKnown ? "KNOWN" : "FAILED", (unsigned long long)o.index,
                        f.first.c_str(), f.second.c_str());
        }
        (failed ? tot_.failedScenarios : tot_.knownScenarios)++;
        std::printf("  faults: %s\n", s.describe().c_str());
        std::printf("  replay: %s\n", o.replay[0].c_str());
        for (size_t i = 1; i < o.replay.size(); i++)
            std::printf("          %s\n", o.replay[i].c_str());
    }

    const std::vector<std::string> &allowed_;
    const bool single_;
    const size_t planned_;
    std::mutex mu_;
    Totals tot_;
    // The first problem of the environment or error of the campaign's own
    // ("environment: ..." or "internal error: ..."); it stops the campaign.
    std::string stopped_;
};

// Runs the scenarios of seed with these numbers, jobs at a time, until all
// have run or the campaign is stopped.
void runScenarios(uint64_t seed, const std::vector<uint64_t> &indices, unsigned jobs, const campaign::Setup &setup,
                  Reporter &reporter)
{
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; j++)
        workers.emplace_back([&] {
            while (!g_stop) {
                size_t i = next++;
                if (i >= indices.size())
                    return;
                campaign::Scenario s = campaign::makeScenario(seed, indices[i]);
                campaign::Outcome o;
                try {
                    o = campaign::runScenario(s, setup);
                } catch (...) {   // out of memory: a problem of the environment, as a full folder is
                    o.index = indices[i];
                    o.environment = hostio::currentException();
                }
                reporter.report(s, o);
            }
        });
    for (std::thread &w : workers)
        w.join();
}

// The failure kinds, one a line, for --help.
std::string kindLines()
{
    std::string t = "Failure kinds that --allow takes (a rerun's and a base run's are the same kinds):\n";
    for (const char *k : campaign::kFailureKinds)
        t += std::string("  ") + k + "\n";
    return t;
}

// Refuses a failure kind that is none of them, naming them.
std::string checkKind(const std::string &kind)
{
    std::string list;
    for (const char *k : campaign::kFailureKinds) {
        if (kind == k)
            return "";
        list += (list.empty() ? "\"" : ", \"") + std::string(k) + "\"";
    }
    return "\"" + kind + "\" is not a failure kind (the kinds: " + list + ")";
}

int run(int argc, char **argv)
{
    CLI::App app{"Runs seeded fault scenarios of the programming utility and checks what they leave on the flash"};
    uint64_t seed = 1, scenarios = 100, start = 0, single = 0;
    unsigned jobs = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    std::string dir = selfDir();
    campaign::Setup setup;
    setup.fwprogHost = dir + "/fwprog-host";
    setup.fwcheck = dir + "/fwcheck";
    setup.payload = dir + "/fwprog.fwp";
    std::string tmp;
    std::vector<std::string> allowed;
    hostio::addNumber(app, "--seed", seed, 0, UINT64_MAX, "campaign seed");
    hostio::addNumber(app, "--scenarios", scenarios, 1, kMaxScenarios, "number of scenarios");
    hostio::addNumber(app, "--start", start, 0, UINT64_MAX - kMaxScenarios, "first scenario number");
    CLI::Option *singleOpt =
        hostio::addNumber(app, "--scenario", single, 0, UINT64_MAX, "run this one scenario alone, reporting every step");
    hostio::addNumber(app, "--jobs,-j", jobs, 1u, 256u, "scenarios run at once");
    hostio::addFile(app, "--fwprog-host", setup.fwprogHost, "host runner");
    hostio::addFile(app, "--fwcheck", setup.fwcheck, "flash checker, as named in replay lines");
    hostio::addFile(app, "--payload", setup.payload, "payload file (fwpack output)");
    hostio::addFile(app, "--tmpdir", tmp, "folder for the scenarios' files (default /dev/shm, else $TMPDIR or /tmp)")
        ->option_text("DIR");   // labelled a folder; its messages are a file name's
    hostio::addSeconds(app, "--timeout", setup.timeoutSeconds, 86400, "seconds after which a run counts as hung (default 60)");
    app.add_option("--allow", allowed,
                   "a failure kind (listed below) that is reported but does not fail the campaign (a known fault); "
                   "repeatable")
        ->type_name("KIND")
        ->check(CLI::Validator([](std::string &k) { return checkKind(k); }, ""));
    app.add_flag("--keep", setup.keepFiles, "keep the scenarios' files (flash, record, transcript)");
    app.footer(kindLines() + "\n" + hostio::kNumbersHelp);
    int st = hostio::parseCommandLine(app, "campaign", argc, argv);
    if (st >= 0)
        return st;
    setup.campaign = dir + "/campaign";

    if ((st = checkInputs(setup)) != 0 || (st = makeWorkDir(tmp, setup)) != 0)
        return st;
    std::vector<uint64_t> indices;
    if (singleOpt->count()) {
        indices.push_back(single);
        setup.verbose = true;
        jobs = 1;
    } else {
        for (uint64_t k = 0; k < scenarios; k++)
            indices.push_back(start + k);
    }

    // A signal the caller ignores (nohup, a background job) stays ignored.
    for (int sig : {SIGINT, SIGTERM})
        if (!hostio::ignoredFromStart(sig))
            std::signal(sig, onSignal);
    auto t0 = std::chrono::steady_clock::now();
    // The payload and the runner are checked once, by a clean run, before
    // any scenario blames the utility for them.
    std::string refused;
    int refusal = campaign::checkRunner(setup, refused);
    if (refusal != 0 && !g_stop) {
        leaveWorkDir(setup);
        std::fprintf(stderr, "campaign: %s\n", refused.c_str());
        return refusal;
    }
    Reporter reporter(allowed, singleOpt->count() != 0, indices.size());
    runScenarios(seed, indices, jobs, setup, reporter);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    leaveWorkDir(setup);
    return reporter.conclude(seed, jobs, secs);
}

} // namespace

int main(int argc, char **argv)
{
    return hostio::runMain("campaign", kExitEnvironment, kExitUnwritten, [&] { return run(argc, argv); });
}
