/*
 * Runs the programming flow's main on the modelled chip and gives access to what it leaves: the
 * result record in host memory, the raw flash pages and, through the text helpers, the console
 * output. runMain comes first, since the record holds only fill bytes until main has written it.
 */
#include "FwprogRig.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FirmwareState.h"
#include "ZelvFwImages.h"
#include "ZelvNAND_AFND1G08U3.h"

namespace fwtest {

Rig::Rig(const sim::NandConfig &cfg) : SocRig(2000000000ull, cfg)
{
    EXPECT_EQ(chipError(), "");
}

void bringUpNand()
{
    zelvtest::bringUpClocksAndPins();
    zelvtest::bringUpNand(&ZelvNAND_DevInfo);
}

sim::RunEnd Rig::runMain()
{
    // main starts from the state a reset leaves, whatever ran before.
    zelvtest::resetFirmwareState();
    // With this fill, a field that main did not write reads as 0xA5A5A5A5 instead of a believable
    // zero.
    std::memset(zelvhost::resultArea(), 0xA5, zelvhost::kResultSize);
    return run([] { ZelvFwprog_Main(); });
}

ZELV_FWPROG_RESULT_s Rig::record() const
{
    ZELV_FWPROG_RESULT_s r;
    std::memcpy(&r, zelvhost::resultArea(), sizeof r);
    return r;
}

std::vector<uint8_t> Rig::mainBytes(uint32_t block, uint32_t page, uint32_t pages)
{
    const sim::NandGeometry &g = chip().geometry();
    std::vector<uint8_t> raw(g.pageBytes()), out;
    for (uint32_t p = 0; p < pages; ++p) {
        // The page number runs on across blocks: with 64 pages per block, two pages from block 2
        // page 63 are pages 191 and 192, the second being page 0 of block 3.
        chip().peek(block * g.pagesPerBlock + page + p, raw.data());
        out.insert(out.end(), raw.begin(), raw.begin() + g.mainBytes);
    }
    return out;
}

std::string between(const std::string &s, const std::string &from, const std::string &to)
{
    size_t a = s.find(from);
    if (a == std::string::npos)
        return "";
    // The search starts behind the first mark, so both marks may be the same text. The result
    // includes the first mark but not the second.
    size_t b = s.find(to, a + from.size());
    return s.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

size_t count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    // Matches do not overlap: "aa" occurs twice in "aaaa". The text sought must not be empty, or
    // the position would not advance and the loop would not end.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace fwtest
