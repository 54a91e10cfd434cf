// A whole programming run in the test process: the rig (SocRig.h) with its
// NAND chip (in memory unless the config names an image file), a payload
// installed as the image words, and the flow's main run to its jump to
// address 0.
#ifndef TESTS_SUPPORT_FWPROGRIG_H
#define TESTS_SUPPORT_FWPROGRIG_H

#include <string>
#include <vector>

#include "FwprogImages.h"
#include "SocRig.h"
#include "ZelvTypes.h"

namespace fwtest {

struct Rig : zelvtest::SocRig {
    explicit Rig(const sim::NandConfig &cfg = sim::NandConfig{});

    // Runs main; the result area is filled with 0xA5 before.
    sim::RunEnd runMain();
    ZELV_FWPROG_RESULT_s record() const;

    // Main-area bytes of pages of a block, read straight from the chip.
    std::vector<uint8_t> mainBytes(uint32_t block, uint32_t page, uint32_t pages = 1);
};

// Bring-up as the programming flow does it (clocks, pins, flash controller),
// then the NAND device. Runs inside a zelvhost::run body.
void bringUpNand();

// Text between the first occurrence of `from` and the next `to` (or the end).
std::string between(const std::string &s, const std::string &from, const std::string &to);
size_t count(const std::string &s, const std::string &what);

} // namespace fwtest

#endif
