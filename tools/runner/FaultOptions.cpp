/*
 * Turns the fault options of the command line into entries of the NAND model's fault
 * configuration. One table ties each option's name and help to the function that applies it:
 * addFaultOptions registers the options from it, and applyFaultArgs later takes the collected
 * values by the same index through applyFaultOption. The apply functions parse with FaultValue's
 * helpers, which check blocks against the chip's geometry, so the geometry must be set first. A
 * bad value stops the work with a line in err, and faults added before it stay in the
 * configuration.
 */
#include "FaultOptions.h"

#include "CommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace runner {

namespace {

// Keeps empty parts: "3,,5" gives three parts and an empty text gives one. The result therefore
// has at least one part, and callers may read parts[0] unchecked.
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

// The value of one option, turned into faults: false with the line in err.
struct FaultValue {
    std::string option;   // "--bad-blocks"
    // A reference, like chip and err: the object must not outlive the call it is built for.
    const std::string &text;
    const char *form;     // what the value should look like, for the line
    const sim::NandGeometry &chip;
    std::string &err;

    // Returns false in every case, so that a caller can report and fail in one statement.
    bool bad() const
    {
        err = option + ": bad value \"" + text + "\" (expected " + form + ")";
        return false;
    }

    // One number of the value, what (may be empty) naming it in the line:
    // "--bitflips: page 64 is out of range (0 to 63)".
    template <class T>
    bool number(const std::string &part, const char *what, uint64_t lo, uint64_t hi, T &out) const
    {
        uint64_t n = 0;
        // The form is tested before the value, so malformed text gets the line with the expected
        // form, while a well-formed number too large to parse gets the range line. out is written
        // only on success.
        if (!hostio::isNumberText(part))
            return bad();
        if (!hostio::parseNumber(part, n) || n < lo || n > hi) {
            err = option + ": " + what + (*what ? " " : "") + part + " is out of range (" + std::to_string(lo) +
                  " to " + std::to_string(hi) + ")";
            return false;
        }
        // The cast keeps the value only while hi fits T, which the caller has to see to.
        out = static_cast<T>(n);
        return true;
    }

    // Takes the block as text, so that a number too large for 64 bits can still be shown as it was
    // typed.
    bool beyond(const std::string &block) const
    {
        err = option + ": block " + block + " is beyond the last block " + std::to_string(chip.blocks - 1);
        return false;
    }

    // A block of the chip.
    bool block(const std::string &part, uint32_t &out) const
    {
        uint64_t n = 0;
        if (!hostio::isNumberText(part))
            return bad();
        if (!hostio::parseNumber(part, n) || n >= chip.blocks)
            return beyond(part);
        out = static_cast<uint32_t>(n);
        return true;
    }

    // "X@N": X into head, N (0 when absent) into after.
    bool splitAfter(std::string &head, uint32_t &after) const
    {
        // Only the first '@' splits: "12@3" gives head "12" and after 3, while "12@3@4" hands
        // "3@4" to number. Without an '@', substr takes the whole text and the number is not
        // looked at.
        size_t at = text.find('@');
        after = 0;
        head = text.substr(0, at);
        return at == std::string::npos || number(text.substr(at + 1), "N", 0, UINT32_MAX, after);
    }
};

// "3,17,100-103": each block, and each range's blocks, in the order given and
// once each. Every item is checked against the chip before a range is taken.
bool applyBadBlocks(sim::NandConfig &c, const FaultValue &v)
{
    // Collected first and added to the configuration after the loop, so a bad item late in the
    // list leaves badBlocks as it was.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (const std::string &item : split(v.text, ',')) {
        size_t dash = item.find('-');
        uint32_t a = 0;
        uint64_t b = 0;
        if (!v.block(item.substr(0, dash), a))
            return false;
        // A single number is a range of one block: "17" gives a and b both 17.
        std::string last = dash == std::string::npos ? item : item.substr(dash + 1);
        if (!hostio::isNumberText(last))
            return v.bad();
        bool fits = hostio::parseNumber(last, b);
        // A range that runs backwards, such as "9-5", is a malformed value and not one beyond the
        // chip.
        if (fits && b < a)
            return v.bad();
        // A range that reaches past the chip: its first block beyond.
        if (!fits || b >= c.geometry.blocks)
            return v.beyond(std::to_string(c.geometry.blocks));
        ranges.push_back({a, static_cast<uint32_t>(b)});
    }
    // One flag per block, set first from the blocks already configured, keeps a repeated option
    // from adding a block twice. The size test below is needed because blocks already in the
    // configuration were not checked here.
    std::vector<bool> listed(c.geometry.blocks, false);
    for (uint32_t blk : c.faults.badBlocks)
        if (blk < listed.size())
            listed[blk] = true;
    // For "3,1-4" with nothing listed before, this adds 3, 1, 2 and 4. Each r.second is below the
    // block count, so the index stays inside listed.
    for (const auto &r : ranges)
        for (uint32_t blk = r.first; blk <= r.second; ++blk)
            if (!listed[blk]) {
                listed[blk] = true;
                c.faults.badBlocks.push_back(blk);
            }
    return true;
}

// BLOCK[@N]
bool applyFailErase(sim::NandConfig &c, const FaultValue &v)
{
    std::string head;
    sim::EraseFault e;
    // The "@N" must come off first, since block accepts only the bare number: "5@2" stores block 5
    // with after 2.
    if (!v.splitAfter(head, e.after) || !v.block(head, e.block))
        return false;
    c.faults.eraseFails.push_back(e);
    return true;
}

// BLOCK[:PAGE][@N]
bool applyFailProgram(sim::NandConfig &c, const FaultValue &v)
{
    std::string head;
    sim::ProgramFault p;
    if (!v.splitAfter(head, p.after))
        return false;
    // The count is already gone from head: "7:3@2" arrives here as "7:3" and splits into block 7
    // and page 3.
    std::vector<std::string> parts = split(head, ':');
    if (parts.size() > 2)
        return v.bad();
    if (!v.block(parts[0], p.block) ||
        (parts.size() == 2 && !v.number(parts[1], "page", 0, c.geometry.pagesPerBlock - 1, p.page)))
        return false;
    // -1 marks a fault without a page; a page given in the value is never negative, as its range
    // starts at 0.
    if (parts.size() == 1)
        p.page = -1;
    c.faults.programFails.push_back(p);
    return true;
}

// BLOCK:PAGE:SECTOR:COUNT
bool applyBitFlips(sim::NandConfig &c, const FaultValue &v)
{
    std::vector<std::string> parts = split(v.text, ':');
    sim::BitFlipFault b;
    if (parts.size() != 4)
        return v.bad();
    // Parts are checked from left to right and the first bad one is reported. The limits are the
    // last valid indexes: with 4 sectors per page, sector 3 passes and 4 is out of range.
    if (!v.block(parts[0], b.block) || !v.number(parts[1], "page", 0, c.geometry.pagesPerBlock - 1, b.page) ||
        !v.number(parts[2], "sector", 0, c.geometry.sectorsPerPage() - 1, b.sector) ||
        !v.number(parts[3], "count", 0, 4096, b.count))
        return false;
    c.faults.bitFlips.push_back(b);
    return true;
}

// RATE, per bit and read: digits with a fraction and an exponent if need be
// (0.25, 1e-6, 5E-7); no sign, no spaces. A rate too small for a double is 0.
bool applyRandomBitflips(sim::NandConfig &c, const FaultValue &v)
{
    // The text is checked by hand because strtod alone would also take leading spaces, signs,
    // hexadecimal, "inf" and "nan", and would stop quietly at trailing text.
    const std::string &s = v.text;
    size_t i = 0, digits = 0;
    auto run = [&] {
        size_t n = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            ++n;
        return n;
    };
    digits = run();
    if (i < s.size() && s[i] == '.') {
        ++i;
        // Digits on both sides of the point count together, so ".5" and "5." pass and a lone "."
        // does not.
        digits += run();
    }
    bool ok = digits > 0;
    if (ok && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        // An exponent needs a digit of its own: "1e" and "1e-" are refused.
        ok = run() > 0;
    }
    if (!ok || i != s.size())
        return v.bad();
    double r = std::strtod(s.c_str(), nullptr);
    // A rate too large for a double, such as "1e999", comes back from strtod as infinity and is
    // refused here too.
    if (!(r <= 1.0)) {
        v.err = v.option + ": " + s + " is out of range (0 to 1)";
        return false;
    }
    c.faults.randomBitflipRate = r;
    return true;
}

// TRANSFER[:read|:addr]; a transfer given twice must fail alike.
bool applyDmaError(sim::NandConfig &c, const FaultValue &v)
{
    std::vector<std::string> parts = split(v.text, ':');
    sim::DmaFault d;
    if (parts.size() > 2 || (parts.size() == 2 && parts[1] != "read" && parts[1] != "addr"))
        return v.bad();
    if (!v.number(parts[0], "", 1, UINT64_MAX, d.transfer))
        return false;
    d.kind = parts.size() == 2 && parts[1] == "addr" ? sim::DmaFault::Addr : sim::DmaFault::Read;
    // "3" followed by "3:read" adds nothing, because a missing kind means read; "3" followed by
    // "3:addr" is refused.
    for (const sim::DmaFault &o : c.faults.dmaErrors)
        if (o.transfer == d.transfer) {
            if (o.kind == d.kind)
                return true;
            v.err = v.option + ": transfer " + parts[0] + " is given both a read and an address error";
            return false;
        }
    c.faults.dmaErrors.push_back(d);
    return true;
}

// N
bool applyPowerCut(sim::NandConfig &c, const FaultValue &v)
{
    // number writes straight into the configuration, which is possible because it leaves its
    // target alone on failure. The empty name makes the range line show the number alone.
    return v.number(v.text, "", 0, 1ull << 62, c.faults.powerCutAfter);
}

// S
bool applySeed(sim::NandConfig &c, const FaultValue &v) { return v.number(v.text, "", 0, UINT64_MAX, c.faults.seed); }

// One row ties an option's parsing, help and error text together. repeatable affects only the
// command line parser: applyFaultOption does not look at it, and a second rate, power cut or seed
// passed there replaces the first.
struct FaultOption {
    const char *name;   // without its dashes
    const char *value;  // the form of its value, as --help shows it
    const char *help;
    bool (*apply)(sim::NandConfig &, const FaultValue &);
    const char *form;   // the form in the line for a bad value
    bool repeatable;    // given more than once, each value adds a fault
};

// A row's position is also its index into FaultArgs::values, so registering and applying must use
// the same table.
const FaultOption kFaultOptions[] = {
    {"bad-blocks", "LIST", "factory-bad blocks, marked in pages 0 and 1: numbers and ranges, e.g. 4,25,300-302",
     applyBadBlocks, "a list of blocks such as 3,17,100-103", true},
    {"fail-erase", "BLOCK[@N]", "erases of BLOCK fail (after N successful ones)", applyFailErase, "BLOCK[@N]", true},
    {"fail-program", "BLOCK[:PAGE][@N]", "programs of BLOCK, or of one page of it, fail (after N successful ones)",
     applyFailProgram, "BLOCK[:PAGE][@N]", true},
    {"bitflips", "BLOCK:PAGE:SECTOR:COUNT",
     "every read of the page flips COUNT bits (at most 4096) of the 512-byte sector; the stored data stays",
     applyBitFlips, "BLOCK:PAGE:SECTOR:COUNT", true},
    {"random-bitflips", "RATE", "random bit flips per bit and read, a rate between 0 and 1 such as 1e-6",
     applyRandomBitflips, "a rate between 0 and 1, e.g. 1e-6", false},
    {"dma-error", "TRANSFER[:read|:addr]",
     "page transfer number TRANSFER (the first read or program is 1) reports a DMA read or address error",
     applyDmaError, "TRANSFER[:read|:addr] with TRANSFER counted from 1", true},
    {"power-cut", "N", "N erases and page programs complete, the next one is cut short and the run ends",
     applyPowerCut, "N, the number of erases and page programs that complete", false},
    {"seed", "S", "seed of every random choice of the fault scenario (default 1)", applySeed, "an unsigned number",
     false},
};

} // namespace

// name comes without dashes, as in the table; they are put back for the error lines.
bool applyFaultOption(sim::NandConfig &nand, const std::string &name, const std::string &value, std::string &err)
{
    for (const FaultOption &o : kFaultOptions)
        if (name == o.name)
            return o.apply(nand, FaultValue{"--" + name, value, o.form, nand.geometry, err});
    err = "unknown fault option --" + name;
    return false;
}

void addFaultOptions(CLI::App &app, FaultArgs &args)
{
    // Sized before the loop because the parser keeps references to the elements. values must not
    // be resized, nor args destroyed, until parsing is done.
    args.values.assign(std::size(kFaultOptions), {});
    for (size_t i = 0; i < std::size(kFaultOptions); ++i) {
        const FaultOption &o = kFaultOptions[i];
        // Each use of an option takes exactly one value, so a list option does not swallow the
        // words that follow it.
        CLI::Option *opt = app.add_option(std::string("--") + o.name, args.values[i], o.help)
                               ->type_name(o.value)
                               ->allow_extra_args(false)
                               ->group("Fault options");
        // Throw makes a second use of the option a parse error instead of letting one value
        // silently win.
        if (!o.repeatable)
            opt->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    }
    // Refuses the form with a value, such as "--write-protect=false": the flag is either given or
    // not.
    app.add_flag("--write-protect", args.writeProtect, "the chip's write-protect input held low for the whole run")
        ->disable_flag_override()
        ->group("Fault options");
}

bool applyFaultArgs(const FaultArgs &args, sim::NandConfig &nand, std::string &err)
{
    // Options are applied in table order, whatever their order on the command line; the values of
    // one option keep the order they were given in.
    for (size_t i = 0; i < args.values.size(); ++i)
        for (const std::string &v : args.values[i])
            if (!applyFaultOption(nand, kFaultOptions[i].name, v, err))
                return false;
    // Only ever switches protection on, so a setting already made in nand survives when the flag
    // is absent.
    if (args.writeProtect)
        nand.faults.writeProtect = true;
    return true;
}

} // namespace runner
