// The rig (SocRig.h) for the NAND manager's tests: a NAND chip with given
// marks and faults, the board's device entry or a smaller chip's, and the
// manager brought up as main does.
#ifndef TESTS_SUPPORT_NANDRIG_H
#define TESTS_SUPPORT_NANDRIG_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SocRig.h"

namespace nandrig {

// Spare byte 0 of a page is its bad-block indicator on this chip.
constexpr uint32_t kMain = 2048;
constexpr uint32_t kSpare = 64;
constexpr uint32_t kPages = 64;

struct Rig : zelvtest::SocRig {
    const sim::NandConfig &cfg;     // the chip's
    ZELV_NAND_DEV_INFO_s devInfo;   // the board's entry, or a smaller chip's
    size_t mark = 0;                // transcript position of the last take()

    explicit Rig(const sim::NandFaults &faults = {}, uint32_t blocks = 1024);

    // Firmware calls on the model; fails the test when the run does not return.
    void run(const std::function<void()> &body);
    // ZelvNonOS_NandInit with the rig's device entry, after the flash I/O set-up of main.
    void init();
    // Forget everything the firmware holds in RAM (as at power-on), keep the flash, init again.
    void reboot();

    // Console text since the last take().
    std::string take();

    // Raw page, main bytes then spare bytes.
    std::vector<uint8_t> page(uint32_t block, uint32_t page) const;
    std::vector<uint8_t> spare(uint32_t block, uint32_t page) const;
    std::vector<uint8_t> mainArea(uint32_t block, uint32_t page) const;
    // A mark byte in the spare of a page, written past the ECC (as a factory or a late mark).
    void setMark(uint32_t block, uint32_t page);
    // A page as after an erase.
    void blank(uint32_t block, uint32_t page);

    // Class of a block as its marks on the flash give it (0 good, 1 factory, 2 late).
    int flashClass(uint32_t block) const;
    // Every block's class in the firmware's table equals its class from the flash marks.
    ::testing::AssertionResult tableMatchesMarks(const std::vector<uint32_t> &except = {}) const;
    // Main area of page 0 of a table copy's block as the table bytes it holds.
    std::vector<uint8_t> copyBytes(uint32_t block, size_t n) const;
};

// The firmware's class of a block (from its table once that exists).
int fwClass(uint32_t block);

} // namespace nandrig

#endif
