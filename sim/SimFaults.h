// Configuration of the NAND chip model: the chip description (SimNandGeometry.h),
// where its contents live, and the deterministic fault scenario. A plain
// struct, so a command-line runner, the emulator and tests set it alike;
// parseNandOptions turns the runners' option strings into it.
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

// A number of the command line: decimal digits (leading zeros allowed, no
// octal), or 0x and hexadecimal digits; no sign, no spaces. false when s is not
// one or does not fit in 64 bits.
bool parseNumber(const std::string &s, uint64_t &out);
// The same for the value of option, between lo and hi; false with one line in
// err that names the option and, for a number out of range, the range.
bool parseNumberIn(const std::string &option, const std::string &s, uint64_t lo, uint64_t hi, uint64_t &out,
                   std::string &err);

// Applies one option, given without its leading dashes ("bad-blocks") and with
// its value. Options: bad-blocks LIST (e.g. "3,17,100-103"), fail-erase
// BLOCK[@N], fail-program BLOCK[:PAGE][@N], bitflips BLOCK:PAGE:SECTOR:COUNT,
// random-bitflips RATE, dma-error TRANSFER[:read|:addr], power-cut N, seed S,
// write-protect (no value). Numbers as parseNumber reads them. The list
// options may be repeated.
// false with a message in err for an unknown option or a bad value.
bool applyNandOption(NandConfig &cfg, const std::string &name, const std::string &value, std::string &err);

// True when the name (without dashes) is one of the options above, and whether it takes a value.
bool isNandOption(const std::string &name, bool *takesValue = nullptr);

// Scans argv-style arguments ("--bad-blocks", "3,5" or "--bad-blocks=3,5"),
// applies the NAND options and removes them from args; other arguments stay.
bool parseNandOptions(std::vector<std::string> &args, NandConfig &cfg, std::string &err);

// Checks the scenario against the geometry (blocks, pages, sectors in range).
bool validateNandConfig(const NandConfig &cfg, std::string &err);

} // namespace sim

#endif
