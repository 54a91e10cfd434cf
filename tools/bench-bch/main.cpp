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
// when the code does not correct what it should.
#include "Bch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Page {
    std::vector<uint8_t> main, spare;
};

Page programmed(const sim::BchPage &bp, unsigned seed)
{
    std::mt19937 rng(seed);
    Page p{std::vector<uint8_t>(bp.mainBytes()), std::vector<uint8_t>(bp.spareBytes(), 0xFF)};
    for (uint8_t &b : p.main)
        b = (uint8_t)rng();
    for (size_t s = 0; s < bp.sectors(); s++)
        for (uint16_t o : bp.protectedOffsets(s))
            p.spare[o] = (uint8_t)rng();
    bp.program(p.main.data(), p.spare.data());
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 400;
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: %s [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int t = 6;
    sim::BchPage bp(t);
    std::vector<Page> pages;
    for (unsigned i = 0; i < 50; i++)
        pages.push_back(programmed(bp, i));
    for (int withErrors = 0; withErrors < 2; withErrors++) {
        auto t0 = std::chrono::steady_clock::now();
        long corrected = 0;
        for (int i = 0; i < rounds; i++) {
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
