// bench-bch: programs and reads pages through the SoC model's BCH page code
// (t = 6, 2048 + 64 bytes, as the board's chip is used) and prints the time a
// page takes, the parity computed and the page decoded:
//
//   bench-bch [ROUNDS]    (default 400)
//
//   "clean us-per-page U"       pages read back as programmed;
//   "errors us-per-page U"      six bit errors in every sector, all corrected.
//
// A full programming run programs and reads a few thousand pages. Exits 1
// when the code does not correct what it should, 2 on a bad argument, 3 out of
// memory, 4 when standard output could not be written.
#include "Bch.h"
#include "BchPages.h"
#include "CommandLine.h"
#include "ProgramEnd.h"

#include <chrono>
#include <cstdio>
#include <vector>

using Page = zelvtest::BchPageBytes;

namespace {

int run(int argc, char **argv)
{
    CLI::App app{"Times a page program and read through the SoC model's BCH page code", "bench-bch"};
    uint32_t rounds = 400;
    hostio::addNumber(app, "rounds", rounds, 1, 100000000, "pages programmed and read of each case (default 400)");
    app.footer(hostio::kNumbersHelp);
    int st = hostio::parseCommandLine(app, "bench-bch", argc, argv);
    if (st >= 0)
        return st;
    const int t = 6;
    sim::BchPage bp(t);
    std::vector<Page> pages;
    for (unsigned i = 0; i < 50; i++)
        pages.push_back(zelvtest::programmedBchPage(bp, i));
    for (int withErrors = 0; withErrors < 2; withErrors++) {
        auto t0 = std::chrono::steady_clock::now();
        long corrected = 0;
        for (uint32_t i = 0; i < rounds; i++) {
            Page p = pages[(size_t)i % pages.size()];
            bp.program(p.main.data(), p.spare.data());
            if (withErrors)
                for (size_t s = 0; s < bp.sectors(); s++)
                    for (int e = 0; e < t; e++)
                        p.main[512 * s + 80 * (size_t)e] ^= 0x10;
            corrected += bp.read(p.main.data(), p.spare.data()).corrected();
        }
        double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
        const long want = withErrors ? (long)rounds * (long)bp.sectors() * t : 0;
        if (corrected != want) {
            std::fprintf(stderr, "bench-bch: %ld bits corrected, %ld expected\n", corrected, want);
            return 1;
        }
        std::printf("%s us-per-page %.1f\n", withErrors ? "errors" : "clean", us);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return hostio::runMain("bench-bch", 3, 4, [&] { return run(argc, argv); });
}
