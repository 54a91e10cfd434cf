/*
 * Checks a NAND configuration before use, geometry first because the fault checks take their
 * limits from it. The first violation fills err and ends the check; on success err is left
 * untouched.
 */
#include "SimFaults.h"

#include <cstdint>

namespace sim {

bool validateNandConfig(const NandConfig &cfg, std::string &err)
{
    const NandGeometry &g = cfg.geometry;
    const NandFaults &f = cfg.faults;
    // The modulo by sectorsPerPage() is reached only once mainBytes is a nonzero multiple of 512.
    // An image of exactly 4 GiB is already too large.
    if (g.blocks == 0 || g.pagesPerBlock == 0 || g.mainBytes == 0 || g.mainBytes % 512 != 0 || g.spareBytes == 0 ||
        g.spareBytes % g.sectorsPerPage() != 0 || g.imageBytes() > 0xFFFFFFFFull) {
        err = "unsupported NAND geometry";
        return false;
    }
    auto blockOk = [&](uint32_t b, const char *opt) {
        if (b < g.blocks)
            return true;
        // blocks is nonzero here, so blocks - 1 cannot wrap.
        err = std::string("--") + opt + ": block " + std::to_string(b) + " is beyond the last block " +
              std::to_string(g.blocks - 1);
        return false;
    };
    for (uint32_t b : f.badBlocks)
        if (!blockOk(b, "bad-blocks"))
            return false;
    for (const EraseFault &e : f.eraseFails)
        if (!blockOk(e.block, "fail-erase"))
            return false;
    for (const ProgramFault &p : f.programFails) {
        if (!blockOk(p.block, "fail-program"))
            return false;
        // A negative page stands for the whole block and skips the range check; testing the sign
        // first keeps the cast from turning -1 into a huge page number.
        if (p.page >= 0 && uint32_t(p.page) >= g.pagesPerBlock) {
            err = "--fail-program: page " + std::to_string(p.page) + " is beyond the last page of a block";
            return false;
        }
    }
    for (const BitFlipFault &b : f.bitFlips) {
        if (!blockOk(b.block, "bitflips"))
            return false;
        if (b.page >= g.pagesPerBlock || b.sector >= g.sectorsPerPage()) {
            err = "--bitflips: page or sector out of range";
            return false;
        }
    }
    return true;
}

} // namespace sim
