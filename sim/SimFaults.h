// Configuration of the NAND chip model: the chip description (SimNandGeometry.h),
// where its contents live, and the deterministic fault scenario. A plain
// struct, so a command-line runner, the emulator and tests set it alike;
// the runners' fault options (tools/runner/FaultOptions.h) fill it.
#ifndef SIM_SIMFAULTS_H
#define SIM_SIMFAULTS_H

#include "SimNandGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// An erase of `block` fails once `after` erases of it have succeeded (0: every one).
struct EraseFault {
    uint32_t block = 0;
    uint32_t after = 0;
};

// A program of `block` (of one page of it when page >= 0) fails once `after`
// programs of it have succeeded (0: every one).
struct ProgramFault {
    uint32_t block = 0;
    int32_t page = -1;
    uint32_t after = 0;
};

// Every read of the page flips `count` distinct bits of the sector's 512 main
// bytes (positions fixed by the seed); the stored data stays intact.
struct BitFlipFault {
    uint32_t block = 0;
    uint32_t page = 0;
    uint32_t sector = 0;
    uint32_t count = 0;
};

// The page transfer number `transfer` (1 = the first read or program of the
// run) reports a DMA error: the FIO DmaStatus read-error or address-error bit
// and the flash DMA spare channel's bus-error bit. No data moves: a read
// leaves the memory side unchanged, a program does not reach the chip.
struct DmaFault {
    enum Kind { Read, Addr };
    uint64_t transfer = 0;
    Kind kind = Read;
};

struct NandFaults {
    std::vector<uint32_t> badBlocks;         // factory marks in pages 0 and 1
    std::vector<EraseFault> eraseFails;
    std::vector<ProgramFault> programFails;
    std::vector<BitFlipFault> bitFlips;
    double randomBitflipRate = 0;            // per bit and read, seeded
    std::vector<DmaFault> dmaErrors;
    // Power cut: this many erases and page programs complete, the next one is
    // cut short (see NandChip for what it leaves) and the run ends. -1: none.
    int64_t powerCutAfter = -1;
    bool writeProtect = false;               // the chip's WP# held low for the whole run
    uint64_t seed = 1;
};

struct NandConfig {
    NandGeometry geometry;
    // Raw image of the chip, each page its main bytes then its spare bytes (the
    // nanddump layout). Empty: the contents live in memory only. A file that
    // does not exist is created as a fresh chip (all 0xFF).
    std::string imagePath;
    // An open descriptor of the image file to use instead of opening
    // imagePath (which then only names it in messages): the chip takes a
    // duplicate, so the caller keeps its own, and any lock on it, to the end.
    int imageFd = -1;
    bool imageNew = false;   // that file is new and empty: a fresh chip, written whole
    NandFaults faults;
};

// Checks the scenario against the geometry (blocks, pages, sectors in range).
bool validateNandConfig(const NandConfig &cfg, std::string &err);

} // namespace sim

#endif
