#include "SimFaults.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace sim {

bool parseNumber(const std::string &s, uint64_t &out)
{
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    size_t i = hex ? 2 : 0;
    if (i == s.size())
        return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        uint64_t base = hex ? 16 : 10;
        if (v > (UINT64_MAX - d) / base)
            return false;
        v = v * base + d;
    }
    out = v;
    return true;
}

bool parseNumberIn(const std::string &option, const std::string &s, uint64_t lo, uint64_t hi, uint64_t &out,
                   std::string &err)
{
    uint64_t v = 0;
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    bool digits = !s.empty() && s.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789", hex ? 2 : 0) ==
                                    std::string::npos;
    if (!digits) {
        err = option + ": \"" + s + "\" is not a number (decimal, or hexadecimal after 0x)";
        return false;
    }
    if (!parseNumber(s, v) || v < lo || v > hi) {
        err = option + ": " + s + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
        return false;
    }
    out = v;
    return true;
}

namespace {

bool parseU64(const std::string &s, uint64_t &out) { return parseNumber(s, out); }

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

struct OptionInfo {
    const char *name;
    bool takesValue;
};

const OptionInfo kOptions[] = {
    {"bad-blocks", true},   {"fail-erase", true}, {"fail-program", true},  {"bitflips", true},
    {"random-bitflips", true}, {"dma-error", true}, {"power-cut", true},   {"seed", true},
    {"write-protect", false},
};

} // namespace

bool isNandOption(const std::string &name, bool *takesValue)
{
    for (const OptionInfo &o : kOptions)
        if (name == o.name) {
            if (takesValue)
                *takesValue = o.takesValue;
            return true;
        }
    return false;
}

bool applyNandOption(NandConfig &cfg, const std::string &name, const std::string &value, std::string &err)
{
    NandFaults &f = cfg.faults;
    auto bad = [&](const char *form) {
        err = "--" + name + ": bad value \"" + value + "\" (expected " + form + ")";
        return false;
    };

    if (name == "bad-blocks") {
        for (const std::string &item : split(value, ',')) {
            size_t dash = item.find('-');
            uint32_t a = 0, b = 0;
            if (dash == std::string::npos) {
                if (!parseU32(item, a))
                    return bad("a list of blocks such as 3,17,100-103");
                b = a;
            } else if (!parseU32(item.substr(0, dash), a) || !parseU32(item.substr(dash + 1), b) || b < a ||
                       b - a > 1u << 20) {
                return bad("a list of blocks such as 3,17,100-103");
            }
            for (uint64_t blk = a; blk <= b; ++blk)
                f.badBlocks.push_back(static_cast<uint32_t>(blk));
        }
        return true;
    }
    if (name == "fail-erase") {
        std::string head;
        EraseFault e;
        if (!splitAfter(value, head, e.after) || !parseU32(head, e.block))
            return bad("BLOCK[@N]");
        f.eraseFails.push_back(e);
        return true;
    }
    if (name == "fail-program") {
        std::string head;
        ProgramFault p;
        if (!splitAfter(value, head, p.after))
            return bad("BLOCK[:PAGE][@N]");
        std::vector<std::string> parts = split(head, ':');
        uint32_t page = 0;
        if (parts.size() > 2 || !parseU32(parts[0], p.block) ||
            (parts.size() == 2 && (!parseU32(parts[1], page) || page > 0x7FFFFFFFu)))
            return bad("BLOCK[:PAGE][@N]");
        p.page = parts.size() == 2 ? static_cast<int32_t>(page) : -1;
        f.programFails.push_back(p);
        return true;
    }
    if (name == "bitflips") {
        std::vector<std::string> parts = split(value, ':');
        BitFlipFault b;
        if (parts.size() != 4 || !parseU32(parts[0], b.block) || !parseU32(parts[1], b.page) ||
            !parseU32(parts[2], b.sector) || !parseU32(parts[3], b.count) || b.count > 4096)
            return bad("BLOCK:PAGE:SECTOR:COUNT with COUNT at most 4096");
        f.bitFlips.push_back(b);
        return true;
    }
    if (name == "random-bitflips") {
        errno = 0;
        char *end = nullptr;
        double r = std::strtod(value.c_str(), &end);
        if (value.empty() || errno != 0 || *end != '\0' || !(r >= 0.0 && r <= 1.0))
            return bad("a rate between 0 and 1, e.g. 1e-6");
        f.randomBitflipRate = r;
        return true;
    }
    if (name == "dma-error") {
        std::vector<std::string> parts = split(value, ':');
        DmaFault d;
        if (parts.size() > 2 || !parseU64(parts[0], d.transfer) || d.transfer == 0)
            return bad("TRANSFER[:read|:addr] with TRANSFER counted from 1");
        if (parts.size() == 2) {
            if (parts[1] == "read")
                d.kind = DmaFault::Read;
            else if (parts[1] == "addr")
                d.kind = DmaFault::Addr;
            else
                return bad("TRANSFER[:read|:addr] with TRANSFER counted from 1");
        }
        f.dmaErrors.push_back(d);
        return true;
    }
    if (name == "power-cut") {
        uint64_t n = 0;
        if (!parseU64(value, n) || n > (1ull << 62))
            return bad("N, the number of erases and page programs that complete");
        f.powerCutAfter = static_cast<int64_t>(n);
        return true;
    }
    if (name == "seed") {
        if (!parseU64(value, f.seed))
            return bad("an unsigned number");
        return true;
    }
    if (name == "write-protect") {
        f.writeProtect = true;
        return true;
    }
    err = "unknown NAND option --" + name;
    return false;
}

bool parseNandOptions(std::vector<std::string> &args, NandConfig &cfg, std::string &err)
{
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a.size() < 3 || a[0] != '-' || a[1] != '-') {
            rest.push_back(a);
            continue;
        }
        std::string name = a.substr(2), value;
        size_t eq = name.find('=');
        bool inlineValue = eq != std::string::npos;
        if (inlineValue) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        bool takesValue = false;
        if (!isNandOption(name, &takesValue)) {
            rest.push_back(a);
            continue;
        }
        if (takesValue && !inlineValue) {
            if (i + 1 >= args.size()) {
                err = "--" + name + " needs a value";
                return false;
            }
            value = args[++i];
        } else if (!takesValue && inlineValue) {
            err = "--" + name + " takes no value";
            return false;
        }
        if (!applyNandOption(cfg, name, value, err))
            return false;
    }
    args.swap(rest);
    return true;
}

bool validateNandConfig(const NandConfig &cfg, std::string &err)
{
    const NandGeometry &g = cfg.geometry;
    const NandFaults &f = cfg.faults;
    if (g.blocks == 0 || g.pagesPerBlock == 0 || g.mainBytes == 0 || g.mainBytes % 512 != 0 || g.spareBytes == 0 ||
        g.spareBytes % g.sectorsPerPage() != 0 || g.imageBytes() > 0xFFFFFFFFull) {
        err = "unsupported NAND geometry";
        return false;
    }
    auto blockOk = [&](uint32_t b, const char *opt) {
        if (b < g.blocks)
            return true;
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
