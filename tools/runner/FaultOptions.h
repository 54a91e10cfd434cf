// The fault scenario's command-line options (--bad-blocks, --fail-erase,
// --fail-program, --bitflips, --random-bitflips, --dma-error, --power-cut,
// --seed, --write-protect): declared on the runner's command line, then
// turned into the chip model's sim::NandFaults.
#ifndef TOOLS_RUNNER_FAULTOPTIONS_H
#define TOOLS_RUNNER_FAULTOPTIONS_H

#include "SimFaults.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace runner {

// The values given, as text, until the whole command line is read.
struct FaultArgs {
    std::vector<std::vector<std::string>> values;   // one list per option that takes a value
    bool writeProtect = false;
};

// Declares every fault option on app, each with its help. A list option
// (--bad-blocks, --fail-erase, --fail-program, --bitflips, --dma-error) may be
// given more than once and adds to the list; --random-bitflips, --power-cut
// and --seed are refused when given twice.
void addFaultOptions(CLI::App &app, FaultArgs &args);

// Applies the values of a parsed command line to nand.faults, the options in
// the order addFaultOptions declares them and each option's values in the
// order given, every block, page and sector checked against nand.geometry as
// it is read (a range of blocks before it is taken, each block once); false
// with one line in err at the first bad one.
bool applyFaultArgs(const FaultArgs &args, sim::NandConfig &nand, std::string &err);

// Applies one option, named without its dashes ("bad-blocks"), with its value.
// Forms: bad-blocks LIST (e.g. "3,17,100-103"), fail-erase BLOCK[@N],
// fail-program BLOCK[:PAGE][@N], bitflips BLOCK:PAGE:SECTOR:COUNT,
// random-bitflips RATE, dma-error TRANSFER[:read|:addr], power-cut N, seed S;
// numbers as hostio::parseNumber reads them, a number out of its range
// refused with the range. false with a message in err for an unknown option
// or a bad value.
bool applyFaultOption(sim::NandConfig &nand, const std::string &name, const std::string &value, std::string &err);

} // namespace runner

#endif
