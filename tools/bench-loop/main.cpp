// bench-loop: runs a tight ARM loop in the emulator exactly as fwprog-emu
// sets it up (Cortex-A9, DRAM mapped directly, the SoC model over the
// peripheral windows, the block-counting hook and no per-instruction hook)
// until the instruction budget ends it, and prints how many instructions a
// second it ran: the most the emulator can do on code of that kind.
//
//   bench-loop [INSTRUCTIONS]    (default 300000000, for each loop)
//
// Exit status: 0 measured; 2 a bad argument (one line); 3 a loop ended early
// (or out of memory); 4 standard output could not be written.
//
// Two loops, one output line each:
//   "mix instructions N seconds S per-second R"      the utility's mix as the
//       emulator sees it: about five instructions a block, a load in each
//       block and a store every 54 instructions (the utility: 5.1 a block,
//       a load every 3.8, a store every 49);
//   "nostore instructions N seconds S per-second R"  the same loop with the
//       store replaced by a register move (stores take the slow path of this
//       Unicorn build: it has no dirty-page tracking, so every store to RAM
//       goes through its code-invalidation check).
#include "CommandLine.h"
#include "Emulator.h"
#include "ProgramEnd.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

//   0x00: mov  r4, #0x00200000      buffer
//   0x04: mov  r5, #0x1000          groups per pass
//   0x08: mov  r1, r4
//   0x0C: mov  r0, #10              group: ten five-instruction blocks
//   0x10: ldr  r2, [r1], #4
//   0x14: eor  r3, r3, r2
//   0x18: add  r3, r3, r3, ror #7
//   0x1C: subs r0, r0, #1
//   0x20: bne  0x10
//   0x24: str  r3, [r1, #-4]        (nostore: mov r6, r3)
//   0x28: subs r5, r5, #1
//   0x2C: bne  0x0C
//   0x30: b    0x04
std::vector<uint8_t> loop(bool store)
{
    const uint32_t words[] = {0xE3A04602u, 0xE3A05A01u, 0xE1A01004u, 0xE3A0000Au, 0xE4912004u,
                              0xE0233002u, 0xE08333E3u, 0xE2500001u, 0x1AFFFFFAu, store ? 0xE5013004u : 0xE1A06003u,
                              0xE2555001u, 0x1AFFFFF6u, 0xEAFFFFF3u};
    std::vector<uint8_t> image(sizeof words);
    std::memcpy(image.data(), words, sizeof words);
    return image;
}

bool measure(const char *name, bool store, uint64_t n)
{
    emu::Emulator e;
    if (!e.load(loop(store))) {
        std::fprintf(stderr, "bench-loop: cannot load the loop\n");
        return false;
    }
    emu::RunOptions opt;
    opt.maxInstructions = n;
    auto t0 = std::chrono::steady_clock::now();
    emu::RunResult r = e.run(opt);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r.end != sim::RunEnd::Budget) {
        std::fprintf(stderr, "bench-loop: the loop ended early: %s\n", r.message.c_str());
        return false;
    }
    std::printf("%s instructions %" PRIu64 " seconds %.3f per-second %.0f\n", name, r.instructions, s,
                double(r.instructions) / s);
    return true;
}

int run(int argc, char **argv)
{
    CLI::App app{"Runs two tight ARM loops in the emulator and prints how many instructions a second each ran",
                 "bench-loop"};
    uint64_t n = 300000000ull;
    hostio::addNumber(app, "instructions", n, 1, UINT64_MAX, "instructions to run of each loop (default 300000000)");
    app.footer(hostio::kNumbersHelp);
    int st = hostio::parseCommandLine(app, "bench-loop", argc, argv);
    if (st >= 0)
        return st;
    return measure("mix", true, n) && measure("nostore", false, n) ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    return hostio::runMain("bench-loop", 3, 4, [&] { return run(argc, argv); });
}
