// Partition erase over a flash that a first run programmed: the range comes
// from the meta record on flash, the last block decides whether the table
// entry is cleared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "FwprogRig.h"
#include "TempDir.h"
#include "ZelvBSP_GPIO.h"
#include "ZelvFWPROG_Nand.h"
#include "ZelvNAND_AFND1G08U3.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandPart.h"
#include "ZelvNonOS_NandPartTable.h"
#include "ZelvRTSL_FIO.h"
#include "ZelvRTSL_I2S.h"
#include "ZelvRTSL_PLL.h"

namespace {

constexpr uint32_t kPtbMagic = 0x8732DFE6u;

// A flash image file shared by consecutive runs, in a directory of its own.
struct Flash {
    zelvtest::TempDir dir{"fwprog-erase"};
    sim::NandConfig cfg;
    explicit Flash(std::vector<uint32_t> bad = {})
    {
        cfg.imagePath = dir / "flash.nand";
        cfg.faults.badBlocks = bad;
    }
};

// Bring-up as the flow does it, then the NAND device, then body.
sim::RunEnd afterInit(fwtest::Rig &rig, const std::function<void()> &body)
{
    return zelvhost::run(rig.soc, [&] {
        fwtest::bringUpNand();
        body();
    });
}

void programBootloader(Flash &f)
{
    auto images = fwtest::load({fwtest::image(fwpack::BST, 100, 1), fwtest::image(fwpack::BLD, 9000, 2)});
    fwtest::Rig rig(f.cfg);
    ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
    std::string err;
    ASSERT_TRUE(rig.chip().flush(err)) << err;
}

ZELV_NAND_PART_TABLE_s table(fwtest::Rig &rig)
{
    ZELV_NAND_PART_TABLE_s t;
    std::memcpy(&t, rig.mainBytes(1, 0, 2).data(), sizeof t);
    return t;
}

} // namespace

TEST(PartitionErase, FactoryBadLastBlockLeavesTheTable)
{
    Flash f({4});   // the bootloader partition is blocks 3 and 4
    programBootloader(f);
    fwtest::Rig rig(f.cfg);
    ZELV_NAND_PART_TABLE_s before = table(rig);
    ASSERT_EQ(before.Part[2].Magic, kPtbMagic);
    ASSERT_NE(before.Part[2].ImgLen, 0u);
    int r = 99;
    fwtest::clearImages();
    ASSERT_EQ(afterInit(rig, [&] { r = ZelvFWPROG_EraseNandPart(2); }), sim::RunEnd::None) << rig.soc.endMessage();
    EXPECT_EQ(r, 1);
    const std::string &t = rig.soc.transcript();
    EXPECT_NE(t.find("\r\nerase Bootloader ...\r\ninitial bad block found. <block 4>Done"), std::string::npos) << t;
    ZELV_NAND_PART_TABLE_s after = table(rig);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(rig.mainBytes(3, 0, 1), std::vector<uint8_t>(2048, 0xFF)) << "block 3 erased";
}

// The device reports a successful erase with its ready and write-enable bits
// set: that nonzero status word leaves the table entry as it is.
TEST(PartitionErase, NonzeroStatusOfTheLastEraseLeavesTheEntry)
{
    Flash f;
    programBootloader(f);
    fwtest::Rig rig(f.cfg);
    ZELV_NAND_PART_TABLE_s before = table(rig);
    int r = 99;
    ASSERT_EQ(afterInit(rig, [&] { r = ZelvFWPROG_EraseNandPart(2); }), sim::RunEnd::None) << rig.soc.endMessage();
    EXPECT_GT(r, 0) << "the status word of a finished erase";
    EXPECT_EQ(r & 0x80000000, 0);
    ZELV_NAND_PART_TABLE_s after = table(rig);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(rig.mainBytes(3, 0, 1), std::vector<uint8_t>(2048, 0xFF)) << "the bootloader's block erased";
    EXPECT_NE(rig.soc.transcript().find("\r\nerase Bootloader ...Done"), std::string::npos) << rig.soc.transcript();
}

// A meta record whose range for the partition reaches past the device, or
// wraps, erases nothing at all.
TEST(PartitionErase, RangeBeyondTheDeviceErasesNothing)
{
    struct Case { const char *what; uint32_t start, num; };
    const Case cases[] = {
        {"reaches past the last block", 1000, 100},
        {"starts past the last block", 5000, 1},
        {"sum wraps", 0xFFFFFFF0u, 0x20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Flash f;
        programBootloader(f);
        fwtest::Rig rig(f.cfg);
        int r = 99;
        uint64_t erasesBefore = 0, erasesAfter = 0;
        ASSERT_EQ(afterInit(rig, [&] {
            // Rewrite the table block with a meta record that carries the bad range.
            alignas(32) static ZELV_NAND_PART_TABLE_s t;
            alignas(32) static ZELV_NAND_PART_META_s m;
            ASSERT_EQ(ZelvNonOS_NandGetPartTable(&t), 0);
            ASSERT_EQ(ZelvNonOS_NandGetMeta(&m), 0);
            m.PartInfo[9].StartBlk = c.start;
            m.PartInfo[9].NumBlks = c.num;
            ASSERT_GE(ZelvNonOS_NandProgBlock(reinterpret_cast<UINT8 *>(&t), sizeof t, ZelvNAND_FwPartInfo.StartBlk[1],
                                              ZelvNAND_FwPartInfo.NumBlks[1], NULL, NULL), 0);
            ASSERT_GE(ZelvNonOS_NandProgram(ZelvNAND_FwPartInfo.StartBlk[1], 2, 1, reinterpret_cast<UINT8 *>(&m), NULL,
                                            NAND_AREA_MAIN_ECC), 0);
            erasesBefore = rig.chip().counters().blockErases;
            r = ZelvFWPROG_EraseNandPart(9);
            erasesAfter = rig.chip().counters().blockErases;
        }), sim::RunEnd::None) << rig.soc.endMessage();
        EXPECT_EQ(r, -1);
        EXPECT_EQ(erasesAfter, erasesBefore);
        EXPECT_NE(rig.soc.transcript().find("\r\nerase Linux Hibernation Image ... range beyond the device! <block "),
                  std::string::npos);
        EXPECT_EQ(table(rig).Part[2].Magic, kPtbMagic);
    }
}
