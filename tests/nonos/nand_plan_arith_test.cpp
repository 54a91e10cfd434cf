// Reserve arithmetic of the partition planner and the device status decoding.
#include <gtest/gtest.h>

#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandPart.h"

namespace {

struct RsvCase {
    int numBlk, minRsv;
    int zones, rsv;
};

TEST(NandPlanArith, ReserveBlocksPerZone)
{
    const RsvCase cases[] = {
        { 0, 5, 0, 5 },        // no blocks: still raised to the minimum
        { -3, 24, 0, 24 },
        { 8, 5, 1, 5 },
        { 96, 24, 1, 24 },
        { 429, 24, 1, 24 },    // 11 before the minimum
        { 1000, 5, 1, 24 },
        { 1001, 5, 2, 12 },
        { 2500, 24, 3, 24 },   // 20 before the minimum
        { 5000, 5, 5, 24 },
    };
    for (const RsvCase &c : cases) {
        int zones = -1, rsv = -1;
        ZelvRTSL_NandGetRsvBlks(c.numBlk, 1000, 24, c.minRsv, &zones, &rsv);
        EXPECT_EQ(zones, c.zones) << "NumBlk " << c.numBlk;
        EXPECT_EQ(rsv, c.rsv) << "NumBlk " << c.numBlk;
    }
}

TEST(NandPlanArith, ZeroZoneSizeDoesNotLoop)
{
    int zones = -1, rsv = -1;
    ZelvRTSL_NandGetRsvBlks(100, 0, 24, 5, &zones, &rsv);
    EXPECT_EQ(zones, 0);
    EXPECT_EQ(rsv, 5);
}

TEST(NandStatus, ParseFailureBits)
{
    const struct { UINT32 status; int expect; } cases[] = {
        { 0x800000E0u, 0 },    // ready, not write-protected
        { 0x800000E1u, -3 },   // failed
        { 0x800000E2u, -3 },
        { 0x80000080u, -6 },   // busy
        { 0x80000020u, -6 },   // write-protected
        { 0x80000040u, -6 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(NandStatusParse(c.status), c.expect) << std::hex << c.status;
}

} // namespace
