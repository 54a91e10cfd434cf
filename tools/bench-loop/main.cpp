// bench-loop: runs a tight ARM loop in the emulator exactly as fwprog-emu
// sets it up (Cortex-A9, DRAM mapped directly, the SoC model over the
// peripheral windows, the block-counting hook and no per-instruction hook)
// until the instruction budget ends it, and prints how many instructions a
// second it ran. The loop touches no peripheral: it is the most the
// emulator can do.
//
//   bench-loop [INSTRUCTIONS]    (default 300000000)
//
// Output, one line: "instructions N seconds S per-second R block W" where W
// is the loop body's length in instructions.
#include "Emulator.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 300000000ull;
    // A checksum over a 16 KiB buffer at 0x00200000, as firmware loops do:
    //   0x00: mov   r0, #0x1000          ; words per pass
    //   0x04: mov   r1, #0x00200000
    //   0x08: ldr   r2, [r1], #4         ; loop body, six instructions
    //   0x0C: eor   r3, r3, r2
    //   0x10: add   r3, r3, r3, ror #7
    //   0x14: str   r3, [r1, #-4]
    //   0x18: subs  r0, r0, #1
    //   0x1C: bne   0x08
    //   0x20: b     0x00
    const uint32_t loop[] = {0xE3A00A01u, 0xE3A01602u, 0xE4912004u, 0xE0233002u, 0xE08333E3u,
                             0xE5013004u, 0xE2500001u, 0x1AFFFFF9u, 0xEAFFFFF6u};
    std::vector<uint8_t> image(sizeof loop);
    std::memcpy(image.data(), loop, sizeof loop);
    emu::Emulator e;
    if (!e.load(image)) {
        std::fprintf(stderr, "bench-loop: cannot load the loop\n");
        return 2;
    }
    emu::RunOptions opt;
    opt.maxInstructions = n;
    auto t0 = std::chrono::steady_clock::now();
    emu::RunResult r = e.run(opt);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r.end != sim::RunEnd::Budget) {
        std::fprintf(stderr, "bench-loop: the loop ended early: %s\n", r.message.c_str());
        return 3;
    }
    std::printf("instructions %" PRIu64 " seconds %.3f per-second %.0f block 6\n", r.instructions, s,
                double(r.instructions) / s);
    return 0;
}
