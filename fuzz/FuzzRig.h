// The rig of the tests (tests/support/SocRig.h) for the fuzz targets: a fresh
// chip and the firmware's RAM as at power-on for every input, page contents
// written straight into the chip (with the controller's ECC parity or raw),
// and the NAND manager brought up as the programming flow's main does.
#ifndef FUZZ_FUZZRIG_H
#define FUZZ_FUZZRIG_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "FirmwareState.h"
#include "SocRig.h"

namespace fuzzrig {

constexpr uint32_t kBlocks = 1024;
constexpr uint32_t kPages = 64;
constexpr uint32_t kMain = 2048;
constexpr uint32_t kSpare = 64;

struct Rig : zelvtest::SocRig {
    // The board's device entry. One for the process: the firmware keeps a
    // pointer to it, which outlives a replaced rig.
    ZELV_NAND_DEV_INFO_s &devInfo;

    Rig();

    // Runs firmware code on the model. The run may end early by a power cut
    // of the fault scenario (the reason is returned); a model error or the
    // access budget (a hang) aborts the process so that the fuzzer records
    // the input.
    sim::RunEnd run(const std::function<void()> &body);
    // Flash I/O set-up of main, then ZelvNonOS_NandInit; returns its result.
    int init();

    // Writes one page as given: main then spare bytes. With ecc set, the
    // parity the controller would have written is computed over them first.
    void writePage(uint32_t block, uint32_t page, const uint8_t *main, const uint8_t *spare, bool ecc);
    // Factory bad-block mark in page 0 of a block.
    void markBad(uint32_t block);
    // A fresh chip: every page erased, no operation counted, the faults given.
    void freshChip(const sim::NandFaults &faults = {});
};

// A block range [first, first + count).
struct Blocks {
    uint32_t first, count;
};

// A fault scenario from the input: up to four erase, program, bit-flip or
// DMA faults, or a power cut, on blocks of the ranges given (where they
// matter to the code under test), at once or after a few operations.
sim::NandFaults consumeFaults(FuzzedDataProvider &in, const std::vector<Blocks> &where);

// The state right after a bring-up: the pages it wrote (the bad-block table
// copies) and the firmware's RAM. A bring-up scans every block, which would
// dominate each input; the targets that fuzz what comes after it bring a
// process-wide rig up once and restore this before every input.
class AfterInit {
public:
    // Brings rig up on its chip as it is now and takes the state.
    explicit AfterInit(Rig &rig);
    // A fresh chip with the pages of the bring-up and the faults given, the
    // firmware's RAM as it left it, and a fresh access budget. A model whose
    // last run was ended (by a power cut) does not run again: it is replaced
    // by a new one, brought up the same way first.
    void restore(std::unique_ptr<Rig> &rig, const sim::NandFaults &faults = {}) const;

private:
    struct Page {
        uint32_t index;
        std::vector<uint8_t> raw;
    };
    std::vector<Page> pages_;
    zelvtest::FirmwareRam ram_;
};

} // namespace fuzzrig

#endif
