// Device bring-up and partition planning on the SoC model.
#include <gtest/gtest.h>

#include "NandRig.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"
#include "ZelvNonOS_NandPart.h"

using nandrig::Rig;

namespace {

struct Range {
    uint32_t start, num;
    bool operator==(const Range &o) const { return start == o.start && num == o.num; }
};
std::ostream &operator<<(std::ostream &os, const Range &r) { return os << "[" << r.start << "+" << r.num << "]"; }

Range fw(int id) { return {ZelvNAND_FwPartInfo.StartBlk[id], ZelvNAND_FwPartInfo.NumBlks[id]}; }
Range media(int idx) { return {ZelvNAND_NftlPartInfo.StartBlk[idx], ZelvNAND_NftlPartInfo.NumBlks[idx]}; }

void expectReferenceFirmwarePlan()
{
    const Range want[10] = {{0, 1}, {1, 2}, {3, 2}, {5, 16}, {21, 256}, {277, 64}, {341, 112}, {0, 0}, {0, 0}, {0, 0}};
    for (int id = 0; id < 10; id++)
        EXPECT_EQ(fw(id), want[id]) << "partition " << id;
}

} // namespace

TEST(NandPlan, ReferenceDeviceFromBlank)
{
    Rig rig;
    rig.init();
    expectReferenceFirmwarePlan();
    EXPECT_EQ(media(MP_Storage0), (Range{453, 429}));
    EXPECT_EQ(media(MP_Storage1), (Range{882, 0}));
    EXPECT_EQ(media(MP_IndexForVideoRecording), (Range{882, 120}));
    EXPECT_EQ(media(MP_UserSetting), (Range{1002, 7}));
    EXPECT_EQ(media(MP_CalibrationData), (Range{1009, 13}));

    const UINT32 zones[5] = {1, 0, 1, 1, 1}, rsv[5] = {24, 0, 24, 5, 5}, trl[5] = {16, 0, 16, 0, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(ZelvNAND_NftlPartInfo.NumZones[i], zones[i]) << i;
        EXPECT_EQ(ZelvNAND_NftlPartInfo.RsvBlk[i], rsv[i]) << i;
        EXPECT_EQ(ZelvNAND_NftlPartInfo.NumTrlBlks[i], trl[i]) << i;
    }
    EXPECT_EQ(g_MainBbtDesc.Block, 1023u);
    EXPECT_EQ(g_MirrBbtDesc.Block, 1022u);
}

TEST(NandPlan, BadBlocksMoveTheMediaPartitions)
{
    const struct {
        const char *what;
        std::vector<uint32_t> factory;
        std::vector<uint32_t> late;
        Range stg0, idx, prf, cal;
    } cases[] = {
        {"factory-bad top block", {1023}, {}, {453, 428}, {881, 120}, {1001, 7}, {1008, 13}},
        {"factory-bad inside CAL", {1015}, {}, {453, 428}, {881, 120}, {1001, 7}, {1008, 14}},
        {"late-bad inside CAL counts as usable", {}, {1015}, {453, 429}, {882, 120}, {1002, 7}, {1009, 13}},
        {"factory-bad at the start of a firmware partition", {21}, {}, {453, 429}, {882, 120}, {1002, 7}, {1009, 13}},
        {"factory-bad inside a firmware partition", {100, 101}, {}, {453, 429}, {882, 120}, {1002, 7}, {1009, 13}},
        {"factory-bad in the table's window", {1000, 1020}, {}, {453, 427}, {880, 121}, {1001, 7}, {1008, 14}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim::NandFaults f;
        f.badBlocks = c.factory;
        Rig rig(f);
        for (uint32_t b : c.late)
            rig.setMark(b, 2);
        rig.init();
        expectReferenceFirmwarePlan();   // no allowance for bad blocks
        EXPECT_EQ(media(MP_Storage0), c.stg0);
        EXPECT_EQ(media(MP_IndexForVideoRecording), c.idx);
        EXPECT_EQ(media(MP_UserSetting), c.prf);
        EXPECT_EQ(media(MP_CalibrationData), c.cal);
        EXPECT_TRUE(rig.tableMatchesMarks());
    }
}

TEST(NandPlan, NoRoomForMediaPartitions)
{
    Rig rig({}, 400);   // smaller than the firmware area
    rig.init();
    std::string out = rig.take();
    EXPECT_NE(out.find("Exceed 55 blocks. No space for media partition!"), std::string::npos) << out;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(media(i), (Range{0, 0})) << i;
    expectReferenceFirmwarePlan();
}

TEST(NandPlan, ShortageMessageAndPartialPlan)
{
    // 480 blocks: 478 below the table copies; CAL [465,478), PRF [458,465), IDX does not fit.
    Rig rig({}, 480);
    rig.init();
    std::string out = rig.take();
    EXPECT_NE(out.find("Need 115 blocks (15073280 bytes) for IDX partition.Warning: This partition overlaps the next partition."),
              std::string::npos) << out;
    EXPECT_EQ(media(MP_CalibrationData), (Range{465, 13}));
    EXPECT_EQ(media(MP_UserSetting), (Range{458, 7}));
    EXPECT_EQ(media(MP_IndexForVideoRecording), (Range{338, 120}));
    EXPECT_EQ(media(MP_Storage1), (Range{0, 0}));
    EXPECT_EQ(media(MP_Storage0), (Range{0, 0}));
}

TEST(NandPlan, DownwardWalksStopAtBlockZero)
{
    // Every block factory-bad: no good block for the table copies, and the
    // allowance of a media partition would reach below block 0.
    sim::NandFaults all;
    for (uint32_t b = 0; b < 1024; b++)
        all.badBlocks.push_back(b);
    Rig rig(all);
    rig.init();
    std::string out = rig.take();
    EXPECT_NE(out.find("No space left to write bad block table."), std::string::npos) << out;
    EXPECT_NE(out.find("Exceed 453 blocks. No space for media partition!"), std::string::npos) << out;
    EXPECT_EQ(NandGetBbtRsvBlks(1024), 1024);

    // A partition top over a run of factory-bad blocks down to block 0.
    int n = 13;
    NandCheckBlockAlloc(12, &n);
    EXPECT_EQ(n, 26);
    n = 5;
    NandCheckBlockAlloc(0xFFFFFFFFu, &n);   // a top below block 0
    EXPECT_EQ(n, 5);
}

TEST(NandPlan, MediaAllowanceReachingBelowBlockZero)
{
    // Blocks 0-469 factory-bad on a 480-block chip: CAL's walk from 477 runs
    // through the bad run to block 0 and stops there; the shortage message follows.
    sim::NandFaults f;
    for (uint32_t b = 0; b < 470; b++)
        f.badBlocks.push_back(b);
    Rig rig(f, 480);
    rig.init();
    std::string out = rig.take();
    EXPECT_NE(out.find("for CAL partition.Warning: This partition overlaps the next partition."), std::string::npos) << out;
    EXPECT_LT((INT32)ZelvNAND_NftlPartInfo.StartBlk[MP_CalibrationData], 453);
}

TEST(NandPlan, IdReadOnceOrTwice)
{
    for (UINT8 cycles : {4, 5}) {
        Rig rig;
        rig.devInfo.IdCycles = cycles;
        rig.soc.trace().setKeep(true);
        rig.init();
        int idReads = 0;
        for (const sim::Access &a : rig.soc.trace().accesses())
            if (!a.write && a.addr == 0xE0001144u)
                idReads++;
        EXPECT_EQ(idReads, cycles == 5 ? 2 : 1) << "IdCycles " << int(cycles);
    }
}
