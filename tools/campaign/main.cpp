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
// Exit status: 0 every scenario held, 1 at least one failed, 2 bad options or
// files.
#include "Campaign.h"
#include "FwCheckInput.h"
#include "Scenario.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Set by SIGINT or SIGTERM: no new scenario starts, the ones running finish
// and clean up, and the totals are printed.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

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

void removeTree(const std::string &dir)
{
    // Only the scenario files are left, and only with --keep.
    rmdir(dir.c_str());
}

struct Totals {
    uint64_t scenarios = 0, overProgrammed = 0, cutsSampled = 0, cutsReached = 0, imagesVerified = 0;
    uint64_t firstSuccess = 0, firstFail = 0, rerunSuccess = 0, rerunFail = 0;
    uint64_t failedScenarios = 0;
    uint64_t badBlocks = 0, eraseFails = 0, programFails = 0, bitFlips = 0, randomFlips = 0, dmaErrors = 0;
    uint64_t knownScenarios = 0;
    std::map<std::string, uint64_t> failures, known, explained;
};

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"Runs seeded fault scenarios of the programming utility and checks what they leave on the flash"};
    uint64_t seed = 1, scenarios = 100, start = 0;
    long long single = -1;
    unsigned jobs = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    std::string dir = selfDir();
    campaign::Setup setup;
    setup.fwprogHost = dir + "/fwprog-host";
    setup.fwcheck = dir + "/fwcheck";
    setup.payload = dir + "/fwprog.fwp";
    std::string tmp;
    std::vector<std::string> allowed;
    app.add_option("--seed", seed, "campaign seed");
    app.add_option("--scenarios", scenarios, "number of scenarios");
    app.add_option("--start", start, "first scenario number");
    app.add_option("--scenario", single, "run this one scenario alone, reporting every step");
    app.add_option("--jobs,-j", jobs, "scenarios run at once")->check(CLI::Range(1u, 256u));
    app.add_option("--fwprog-host", setup.fwprogHost, "host runner");
    app.add_option("--fwcheck", setup.fwcheck, "flash checker, as named in replay lines");
    app.add_option("--payload", setup.payload, "payload file (fwpack output)");
    app.add_option("--tmpdir", tmp, "folder for the scenarios' files (default /dev/shm, else $TMPDIR or /tmp)");
    app.add_option("--timeout", setup.timeoutSeconds, "seconds after which a run counts as hung");
    app.add_option("--allow", allowed,
                   "a failure kind that is reported but does not fail the campaign (a known fault); repeatable");
    app.add_flag("--keep", setup.keepFiles, "keep the scenarios' files (flash, record, transcript)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    setup.campaign = dir + "/campaign";

    std::string err;
    if (!fwcheck::loadExpected(setup.payload, setup.expected, err)) {
        std::fprintf(stderr, "campaign: %s\n", err.c_str());
        return 2;
    }
    if (access(setup.fwprogHost.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "campaign: %s: not an executable\n", setup.fwprogHost.c_str());
        return 2;
    }
    if (tmp.empty()) {
        const char *t = std::getenv("TMPDIR");
        tmp = isDir("/dev/shm") ? "/dev/shm" : t && *t ? t : "/tmp";
    }
    std::string templ = tmp + "/campaign-XXXXXX";
    std::vector<char> tb(templ.begin(), templ.end());
    tb.push_back(0);
    if (!mkdtemp(tb.data())) {
        std::fprintf(stderr, "campaign: cannot make a folder under %s\n", tmp.c_str());
        return 2;
    }
    setup.workDir = tb.data();

    std::vector<uint64_t> indices;
    if (single >= 0) {
        indices.push_back((uint64_t)single);
        setup.verbose = true;
        jobs = 1;
    } else {
        for (uint64_t k = 0; k < scenarios; k++)
            indices.push_back(start + k);
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    auto t0 = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::mutex mu;
    Totals tot;
    auto report = [&](const campaign::Scenario &s, const campaign::Outcome &o) {
        std::lock_guard<std::mutex> lock(mu);
        tot.scenarios++;
        tot.overProgrammed += o.overProgrammed;
        tot.cutsSampled += o.cutSampled;
        tot.cutsReached += o.cutReached;
        tot.imagesVerified += o.imagesVerified;
        if (o.first.kind == campaign::RunEnd::Jump)
            (o.firstSuccess ? tot.firstSuccess : tot.firstFail)++;
        if (o.rerun.kind == campaign::RunEnd::Jump)
            (o.rerunSuccess ? tot.rerunSuccess : tot.rerunFail)++;
        tot.badBlocks += s.faults.badBlocks.size();
        tot.eraseFails += s.faults.eraseFails.size();
        tot.programFails += s.faults.programFails.size();
        tot.bitFlips += s.faults.bitFlips.size();
        tot.randomFlips += s.faults.randomBitflipRate > 0;
        tot.dmaErrors += s.faults.dmaErrors.size();
        for (const std::string &e : o.explained)
            tot.explained[e]++;
        for (const std::string &l : o.log)
            std::printf("%s\n", l.c_str());
        if (!o.failures.empty()) {
            bool failed = false;
            for (const auto &f : o.failures) {
                std::string k = f.first;
                for (const char *run : {"rerun ", "base run "})
                    if (k.rfind(run, 0) == 0)
                        k = k.substr(std::strlen(run));
                bool isKnown = std::find(allowed.begin(), allowed.end(), k) != allowed.end();
                failed = failed || !isKnown;
                (isKnown ? tot.known : tot.failures)[f.first]++;
                std::printf("%s scenario %llu: %s: %s\n", isKnown ? "KNOWN" : "FAILED", (unsigned long long)o.index,
                            f.first.c_str(), f.second.c_str());
            }
            (failed ? tot.failedScenarios : tot.knownScenarios)++;
            std::printf("  faults: %s\n", s.describe().c_str());
            std::printf("  replay: %s\n", o.replay[0].c_str());
            for (size_t i = 1; i < o.replay.size(); i++)
                std::printf("          %s\n", o.replay[i].c_str());
        }
        if (single < 0 && tot.scenarios % 250 == 0)
            std::fprintf(stderr, "campaign: %llu of %zu scenarios done\n", (unsigned long long)tot.scenarios,
                         indices.size());
        std::fflush(stdout);
    };

    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; j++)
        workers.emplace_back([&] {
            while (!g_stop) {
                size_t i = next++;
                if (i >= indices.size())
                    return;
                campaign::Scenario s = campaign::makeScenario(seed, indices[i]);
                campaign::Outcome o = campaign::runScenario(s, setup);
                report(s, o);
            }
        });
    for (std::thread &w : workers)
        w.join();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (setup.keepFiles)
        std::printf("campaign: files kept in %s\n", setup.workDir.c_str());
    else
        removeTree(setup.workDir);

    if (g_stop)
        std::printf("\ncampaign: interrupted after %llu of %zu scenarios\n", (unsigned long long)tot.scenarios,
                    indices.size());
    std::printf("\ncampaign: seed %llu, %llu scenarios, %u jobs, %.1f s\n", (unsigned long long)seed,
                (unsigned long long)tot.scenarios, jobs, secs);
    std::printf("scenarios run:    %llu (%llu of them over a flash that a clean base run programmed)\n",
                (unsigned long long)tot.scenarios, (unsigned long long)tot.overProgrammed);
    std::printf("power cuts:       %llu (sampled %llu; the others fell after the run's last write), %llu reruns\n",
                (unsigned long long)tot.cutsReached, (unsigned long long)tot.cutsSampled,
                (unsigned long long)tot.cutsReached);
    std::printf("images verified:  %llu (claimed programmed by the record and found intact)\n",
                (unsigned long long)tot.imagesVerified);
    std::printf("first runs:       %llu SUCCESS, %llu FAIL, %llu power cut\n", (unsigned long long)tot.firstSuccess,
                (unsigned long long)tot.firstFail, (unsigned long long)tot.cutsReached);
    std::printf("reruns:           %llu SUCCESS, %llu FAIL\n", (unsigned long long)tot.rerunSuccess,
                (unsigned long long)tot.rerunFail);
    std::printf("faults injected:  %llu factory-bad blocks, %llu erase failures, %llu program failures, %llu bit-flip "
                "sites, %llu random bit-flip runs, %llu DMA errors\n",
                (unsigned long long)tot.badBlocks, (unsigned long long)tot.eraseFails,
                (unsigned long long)tot.programFails, (unsigned long long)tot.bitFlips,
                (unsigned long long)tot.randomFlips, (unsigned long long)tot.dmaErrors);
    std::printf("explained by the faults:\n");
    if (tot.explained.empty())
        std::printf("  none\n");
    for (const auto &e : tot.explained)
        std::printf("  %-100s %llu\n", e.first.c_str(), (unsigned long long)e.second);
    std::printf("failures by kind:\n");
    if (tot.failures.empty())
        std::printf("  none\n");
    for (const auto &f : tot.failures)
        std::printf("  %-100s %llu\n", f.first.c_str(), (unsigned long long)f.second);
    if (!tot.known.empty()) {
        std::printf("known faults (allowed, %llu scenarios):\n", (unsigned long long)tot.knownScenarios);
        for (const auto &f : tot.known)
            std::printf("  %-100s %llu\n", f.first.c_str(), (unsigned long long)f.second);
    }
    std::printf("campaign: %llu passed, %llu failed\n", (unsigned long long)(tot.scenarios - tot.failedScenarios),
                (unsigned long long)tot.failedScenarios);
    return tot.failedScenarios || g_stop ? 1 : 0;
}
