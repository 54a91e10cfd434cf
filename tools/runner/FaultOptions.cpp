#include "FaultOptions.h"

#include "CommandLine.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace runner {

namespace {

bool parseU64(const std::string &s, uint64_t &out) { return hostio::parseNumber(s, out); }

bool parseU32(const std::string &s, uint32_t &out)
{
    uint64_t v = 0;
    if (!parseU64(s, v) || v > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos)
            return parts;
        start = p + 1;
    }
}

// "X@N" -> X and N (N 0 when absent)
bool splitAfter(const std::string &v, std::string &head, uint32_t &after)
{
    size_t at = v.find('@');
    after = 0;
    head = v.substr(0, at);
    if (at == std::string::npos)
        return true;
    return parseU32(v.substr(at + 1), after);
}

// The value of one option, turned into faults: false with the line in err.
struct FaultValue {
    std::string option;          // "--bad-blocks"
    const std::string &text;
    std::string &err;

    bool bad(const char *form) const
    {
        err = option + ": bad value \"" + text + "\" (expected " + form + ")";
        return false;
    }
};

// "3,17,100-103": each block, and each range's blocks, in the order given.
bool applyBadBlocks(sim::NandFaults &f, const FaultValue &v)
{
    for (const std::string &item : split(v.text, ',')) {
        size_t dash = item.find('-');
        uint32_t a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!parseU32(item, a))
                return v.bad("a list of blocks such as 3,17,100-103");
            b = a;
        } else if (!parseU32(item.substr(0, dash), a) || !parseU32(item.substr(dash + 1), b) || b < a ||
                   b - a > 1u << 20) {
            return v.bad("a list of blocks such as 3,17,100-103");
        }
        for (uint64_t blk = a; blk <= b; ++blk)
            f.badBlocks.push_back(static_cast<uint32_t>(blk));
    }
    return true;
}

// BLOCK[@N]
bool applyFailErase(sim::NandFaults &f, const FaultValue &v)
{
    std::string head;
    sim::EraseFault e;
    if (!splitAfter(v.text, head, e.after) || !parseU32(head, e.block))
        return v.bad("BLOCK[@N]");
    f.eraseFails.push_back(e);
    return true;
}

// BLOCK[:PAGE][@N]
bool applyFailProgram(sim::NandFaults &f, const FaultValue &v)
{
    std::string head;
    sim::ProgramFault p;
    if (!splitAfter(v.text, head, p.after))
        return v.bad("BLOCK[:PAGE][@N]");
    std::vector<std::string> parts = split(head, ':');
    uint32_t page = 0;
    if (parts.size() > 2 || !parseU32(parts[0], p.block) ||
        (parts.size() == 2 && (!parseU32(parts[1], page) || page > 0x7FFFFFFFu)))
        return v.bad("BLOCK[:PAGE][@N]");
    p.page = parts.size() == 2 ? static_cast<int32_t>(page) : -1;
    f.programFails.push_back(p);
    return true;
}

// BLOCK:PAGE:SECTOR:COUNT
bool applyBitFlips(sim::NandFaults &f, const FaultValue &v)
{
    std::vector<std::string> parts = split(v.text, ':');
    sim::BitFlipFault b;
    if (parts.size() != 4 || !parseU32(parts[0], b.block) || !parseU32(parts[1], b.page) ||
        !parseU32(parts[2], b.sector) || !parseU32(parts[3], b.count) || b.count > 4096)
        return v.bad("BLOCK:PAGE:SECTOR:COUNT with COUNT at most 4096");
    f.bitFlips.push_back(b);
    return true;
}

// RATE, per bit and read
bool applyRandomBitflips(sim::NandFaults &f, const FaultValue &v)
{
    errno = 0;
    char *end = nullptr;
    double r = std::strtod(v.text.c_str(), &end);
    if (v.text.empty() || errno != 0 || *end != '\0' || !(r >= 0.0 && r <= 1.0))
        return v.bad("a rate between 0 and 1, e.g. 1e-6");
    f.randomBitflipRate = r;
    return true;
}

// TRANSFER[:read|:addr]
bool applyDmaError(sim::NandFaults &f, const FaultValue &v)
{
    std::vector<std::string> parts = split(v.text, ':');
    sim::DmaFault d;
    if (parts.size() > 2 || !parseU64(parts[0], d.transfer) || d.transfer == 0)
        return v.bad("TRANSFER[:read|:addr] with TRANSFER counted from 1");
    if (parts.size() == 2) {
        if (parts[1] == "read")
            d.kind = sim::DmaFault::Read;
        else if (parts[1] == "addr")
            d.kind = sim::DmaFault::Addr;
        else
            return v.bad("TRANSFER[:read|:addr] with TRANSFER counted from 1");
    }
    f.dmaErrors.push_back(d);
    return true;
}

// N
bool applyPowerCut(sim::NandFaults &f, const FaultValue &v)
{
    uint64_t n = 0;
    if (!parseU64(v.text, n) || n > (1ull << 62))
        return v.bad("N, the number of erases and page programs that complete");
    f.powerCutAfter = static_cast<int64_t>(n);
    return true;
}

// S
bool applySeed(sim::NandFaults &f, const FaultValue &v)
{
    if (!parseU64(v.text, f.seed))
        return v.bad("an unsigned number");
    return true;
}

struct FaultOption {
    const char *name;   // without its dashes
    const char *value;  // the form of its value, as --help shows it
    const char *help;
    bool (*apply)(sim::NandFaults &, const FaultValue &);
};

const FaultOption kFaultOptions[] = {
    {"bad-blocks", "LIST", "factory-bad blocks, marked in pages 0 and 1: numbers and ranges, e.g. 4,25,300-302",
     applyBadBlocks},
    {"fail-erase", "BLOCK[@N]", "erases of BLOCK fail (after N successful ones)", applyFailErase},
    {"fail-program", "BLOCK[:PAGE][@N]", "programs of BLOCK, or of one page of it, fail (after N successful ones)",
     applyFailProgram},
    {"bitflips", "BLOCK:PAGE:SECTOR:COUNT",
     "every read of the page flips COUNT bits (at most 4096) of the 512-byte sector; the stored data stays",
     applyBitFlips},
    {"random-bitflips", "RATE", "random bit flips per bit and read, a rate between 0 and 1 such as 1e-6",
     applyRandomBitflips},
    {"dma-error", "TRANSFER[:read|:addr]",
     "page transfer number TRANSFER (the first read or program is 1) reports a DMA read or address error",
     applyDmaError},
    {"power-cut", "N", "N erases and page programs complete, the next one is cut short and the run ends",
     applyPowerCut},
    {"seed", "S", "seed of every random choice of the fault scenario (default 1)", applySeed},
};

} // namespace

bool applyFaultOption(sim::NandFaults &f, const std::string &name, const std::string &value, std::string &err)
{
    for (const FaultOption &o : kFaultOptions)
        if (name == o.name)
            return o.apply(f, FaultValue{"--" + name, value, err});
    err = "unknown fault option --" + name;
    return false;
}

void addFaultOptions(CLI::App &app, FaultArgs &args)
{
    args.values.assign(std::size(kFaultOptions), {});
    for (size_t i = 0; i < std::size(kFaultOptions); ++i) {
        const FaultOption &o = kFaultOptions[i];
        app.add_option(std::string("--") + o.name, args.values[i], o.help)
            ->type_name(o.value)
            ->allow_extra_args(false)
            ->group("Fault options");
    }
    app.add_flag("--write-protect", args.writeProtect, "the chip's write-protect input held low for the whole run")
        ->disable_flag_override()
        ->group("Fault options");
}

bool applyFaultArgs(const FaultArgs &args, sim::NandFaults &faults, std::string &err)
{
    for (size_t i = 0; i < args.values.size(); ++i)
        for (const std::string &v : args.values[i])
            if (!applyFaultOption(faults, kFaultOptions[i].name, v, err))
                return false;
    if (args.writeProtect)
        faults.writeProtect = true;
    return true;
}

} // namespace runner
