// A page programmed through the SoC model's BCH page code from seeded random
// bytes: the unit tests of the code and its speed bench use the same pages.
#ifndef TESTS_SUPPORT_BCHPAGES_H
#define TESTS_SUPPORT_BCHPAGES_H

#include <cstdint>
#include <random>
#include <vector>

#include "Bch.h"

namespace zelvtest {

struct BchPageBytes {
    std::vector<uint8_t> main, spare;
};

// Random main bytes and protected spare bytes from seed, 0xFF elsewhere in the
// spare, then the parity the code computes for them.
inline BchPageBytes programmedBchPage(const sim::BchPage &bp, unsigned seed)
{
    std::mt19937 rng(seed);
    BchPageBytes p{std::vector<uint8_t>(bp.mainBytes()), std::vector<uint8_t>(bp.spareBytes(), 0xFF)};
    for (uint8_t &b : p.main)
        b = (uint8_t)rng();
    for (size_t s = 0; s < bp.sectors(); s++)
        for (uint16_t o : bp.protectedOffsets(s))
            p.spare[o] = (uint8_t)rng();
    bp.program(p.main.data(), p.spare.data());
    return p;
}

} // namespace zelvtest

#endif
