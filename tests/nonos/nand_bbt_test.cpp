// Bad-block table on the SoC model: built from a blank device, found again,
// rebuilt from one copy, and the exact bytes of both copies.
#include <gtest/gtest.h>

#include "NandRig.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"

using nandrig::Rig;

namespace {

const std::vector<uint8_t> kMainPattern = {'B', 'b', 't', '2'};
const std::vector<uint8_t> kMirrPattern = {'3', 't', 'b', 'B'};

// Spare of a copy's page 0: 0xFF but the pattern at bytes 1-4. The bytes past
// the indicator and pattern carry the ECC parity of the page, which is the model's.
void expectCopySpare(const Rig &rig, uint32_t block, const std::vector<uint8_t> &pattern)
{
    std::vector<uint8_t> s = rig.spare(block, 0);
    EXPECT_EQ(s[0], 0xFF) << "block " << block;
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + 1, s.begin() + 5), pattern) << "block " << block;
}

void expectBlockErasedBeyondPage0(const Rig &rig, uint32_t block)
{
    for (uint32_t pg = 1; pg < nandrig::kPages; pg++) {
        std::vector<uint8_t> p = rig.page(block, pg);
        ASSERT_EQ(p, std::vector<uint8_t>(p.size(), 0xFF)) << "block " << block << " page " << pg;
    }
}

} // namespace

TEST(NandBbt, BlankDeviceGetsBothCopiesAtTheTop)
{
    Rig rig;
    rig.init();
    std::string out = rig.take();
    EXPECT_NE(out.find("\r\nScanning device to create bad blocks table.\r\nNo bad block found."), std::string::npos) << out;
    EXPECT_EQ(g_MainBbtDesc.Block, 1023u);
    EXPECT_EQ(g_MirrBbtDesc.Block, 1022u);
    EXPECT_EQ(BBT_EXIST, 1);

    for (uint32_t b : {1023u, 1022u}) {
        std::vector<uint8_t> m = rig.mainArea(b, 0);
        EXPECT_EQ(m, std::vector<uint8_t>(nandrig::kMain, 0xFF)) << "block " << b;
        expectBlockErasedBeyondPage0(rig, b);
    }
    expectCopySpare(rig, 1023, kMainPattern);
    expectCopySpare(rig, 1022, kMirrPattern);
    EXPECT_TRUE(rig.tableMatchesMarks());
}

TEST(NandBbt, ScanEntersFactoryAndLateMarks)
{
    sim::NandFaults f;
    f.badBlocks = {100};
    Rig rig(f);
    rig.setMark(200, 3);   // a mark of our own from an earlier run
    rig.init();
    std::string out = rig.take();
    EXPECT_NE(out.find("\r\nInitial bad block found at 100."), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nLate developed bad block found at 200."), std::string::npos) << out;
    EXPECT_EQ(out.find("No bad block found"), std::string::npos);

    EXPECT_EQ(g_Bbt[25], 0x03);           // block 100: bits 1-0
    EXPECT_EQ(g_Bbt[50], 0x01);           // block 200: bits 1-0, late
    for (uint32_t b : {1023u, 1022u}) {
        std::vector<uint8_t> t = rig.copyBytes(b, 256);
        std::vector<uint8_t> want(256, 0xFF);
        want[25] = 0xFC;
        want[50] = 0xFE;
        EXPECT_EQ(t, want) << "block " << b;
    }
    EXPECT_EQ(nandrig::fwClass(100), NAND_BLOCK_INITIAL_BAD);
    EXPECT_EQ(nandrig::fwClass(200), NAND_BLOCK_LATE_BAD);
}

TEST(NandBbt, LateMarkOnTopBlockKeepsTheMainCopyThere)
{
    Rig rig;
    rig.setMark(1023, 3);
    rig.init();
    // Only factory-bad blocks are passed over: the main copy goes into 1023 and records it as late-bad.
    EXPECT_EQ(g_MainBbtDesc.Block, 1023u);
    EXPECT_EQ(g_MirrBbtDesc.Block, 1022u);
    EXPECT_EQ(g_Bbt[255] >> 6, 1);
    EXPECT_EQ(rig.copyBytes(1023, 256)[255], 0xBF);
    EXPECT_EQ(rig.copyBytes(1022, 256)[255], 0xBF);
}

TEST(NandBbt, FactoryBadCopyBlocksArePassedOver)
{
    const struct {
        std::vector<uint32_t> bad;
        uint32_t main, mirr;
    } cases[] = {
        {{1023}, 1022, 1021},
        {{1022}, 1023, 1021},
        {{1022, 1023}, 1021, 1020},
        {{1000, 1010, 1023}, 1022, 1021},
    };
    for (const auto &c : cases) {
        sim::NandFaults f;
        f.badBlocks = c.bad;
        Rig rig(f);
        rig.init();
        EXPECT_EQ(g_MainBbtDesc.Block, c.main);
        EXPECT_EQ(g_MirrBbtDesc.Block, c.mirr);
        expectCopySpare(rig, c.main, kMainPattern);
        expectCopySpare(rig, c.mirr, kMirrPattern);
        EXPECT_TRUE(rig.tableMatchesMarks());
    }
}

TEST(NandBbt, BothCopiesFoundNothingWritten)
{
    sim::NandFaults f;
    f.badBlocks = {7};
    Rig rig(f);
    rig.init();
    rig.take();
    std::vector<uint8_t> main0 = rig.page(1023, 0), mirr0 = rig.page(1022, 0);
    uint64_t erases = rig.soc.flash().chip().counters().blockErases;
    uint64_t programs = rig.soc.flash().chip().counters().pagePrograms;

    rig.reboot();
    std::string out = rig.take();
    EXPECT_EQ(out.find("Scanning"), std::string::npos) << out;
    EXPECT_EQ(rig.soc.flash().chip().counters().blockErases, erases);
    EXPECT_EQ(rig.soc.flash().chip().counters().pagePrograms, programs);
    EXPECT_EQ(rig.page(1023, 0), main0);
    EXPECT_EQ(rig.page(1022, 0), mirr0);
    EXPECT_EQ(nandrig::fwClass(7), NAND_BLOCK_INITIAL_BAD);
}

TEST(NandBbt, OnlyTheMirrorFound)
{
    Rig rig;
    rig.setMark(300, 2);
    rig.init();
    rig.blank(1023, 0);   // the main copy is gone
    rig.take();
    rig.reboot();
    std::string out = rig.take();
    EXPECT_EQ(out.find("Scanning device"), std::string::npos) << out;
    EXPECT_EQ(g_MirrBbtDesc.Block, 1022u);
    EXPECT_EQ(g_MainBbtDesc.Block, 1023u);   // the highest usable block that does not hold the mirror
    EXPECT_EQ(nandrig::fwClass(300), NAND_BLOCK_LATE_BAD);
    EXPECT_EQ(rig.copyBytes(1023, 256), rig.copyBytes(1022, 256));
    expectCopySpare(rig, 1023, kMainPattern);
}

TEST(NandBbt, CopiesThatDisagreeLoadFromTheMain)
{
    Rig rig;
    rig.init();
    // The main copy alone records block 500 as late-bad.
    rig.run([] {
        g_Bbt[125] |= 0x01;
        ASSERT_EQ(NandBbtWrite(&g_MainBbtDesc, &g_MirrBbtDesc), 0);
    });
    std::vector<uint8_t> mirr0 = rig.page(1022, 0);
    rig.reboot();
    EXPECT_EQ(nandrig::fwClass(500), NAND_BLOCK_LATE_BAD);
    EXPECT_EQ(rig.page(1022, 0), mirr0);   // not rewritten
}

TEST(NandBbt, UncorrectableMainCopyLeavesTheTableUnloaded)
{
    Rig rig;
    rig.setMark(300, 2);
    rig.init();
    // The same flash on a chip where every read of the main copy's page has too
    // many flipped bits in one sector to correct.
    Rig rig2([&] {
        sim::NandFaults g;
        g.bitFlips.push_back({1023, 0, 1, 20});
        return g;
    }());
    for (uint32_t b : {1022u, 1023u, 300u})
        for (uint32_t pg = 0; pg < 4; pg++) {
            std::vector<uint8_t> p = rig.page(b, pg);
            rig2.soc.flash().chip().poke(b * nandrig::kPages + pg, p.data());
        }
    rig2.init();
    std::string out = rig2.take();
    EXPECT_NE(out.find("\r\nZelvNonOS_NandRead ECC error"), std::string::npos) << out;
    EXPECT_NE(out.find("Read failed. <block 1023, page 0>."), std::string::npos) << out;
    EXPECT_LT(out.find("ECC error"), out.find("Read failed. <block 1023"));
    // Not loaded, mirror not tried: only the main copy's block is entered (marked late-bad).
    EXPECT_EQ(nandrig::fwClass(300), NAND_BLOCK_GOOD);
    EXPECT_EQ(nandrig::fwClass(1023), NAND_BLOCK_LATE_BAD);
    EXPECT_EQ(rig2.flashClass(1023), NAND_BLOCK_LATE_BAD);
}

// The main copy's block 1023 reads back uncorrectable whatever is written to
// it. The mirror still reaches the flash, in the block below, and stays there:
// the two copies never share one block.
TEST(NandBbt, MainCopyThatCannotBeWrittenLeavesTheMirrorBelowIt)
{
    sim::NandFaults f;
    f.bitFlips.push_back({1023, 0, 1, 20});
    Rig rig(f);
    rig.init();
    std::string out = rig.take();
    EXPECT_NE(out.find("Read failed. <block 1023, page 0>."), std::string::npos) << out;
    EXPECT_EQ(g_MainBbtDesc.Block, NAND_BBT_NO_BLOCK);
    EXPECT_EQ(g_MirrBbtDesc.Block, 1022u);
    expectCopySpare(rig, 1022, kMirrPattern);

    // Later rewrites try the main copy in 1023 again and keep the mirror in 1022.
    int r = 0;
    rig.run([&] { r = NandMarkBlock(500); });
    out = rig.take();
    EXPECT_LT(r, 0) << out;
    EXPECT_EQ(g_MainBbtDesc.Block, NAND_BBT_NO_BLOCK);
    EXPECT_EQ(g_MirrBbtDesc.Block, 1022u);
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; i++)
        table[i] = uint8_t(~g_Bbt[i]);
    EXPECT_EQ(rig.copyBytes(1022, 256), table);
    EXPECT_EQ(table[500 / 4] >> (2 * (500 % 4)) & 3, 2) << "block 500 late-developed bad in the mirror";
    EXPECT_EQ(nandrig::fwClass(500), NAND_BLOCK_LATE_BAD);
}

TEST(NandBbt, UpdatesBeforeTheTableExistsStayInRam)
{
    Rig rig;
    rig.run([] {
        EXPECT_EQ(ZelvNonOS_NandBbtUpdate(5, 0, 2), 0);
        EXPECT_EQ(ZelvNonOS_NandBbtUpdate(6, 0, 0), 0);
    });
    EXPECT_EQ(rig.soc.flash().chip().counters().pagePrograms, 0u);
    EXPECT_EQ(g_Bbt[1], 0x34);   // block 5 late (01 in bits 3-2), block 6 factory (11 in bits 5-4)
    rig.run([] {
        // Entry 3 stays 3 under a late update; block 0 is never entered as bad.
        EXPECT_EQ(ZelvNonOS_NandBbtUpdate(6, 0, 2), 0);
        g_Bbt[0] = 0x03;
        EXPECT_EQ(ZelvNonOS_NandBbtUpdate(0, 0, 2), 0);
    });
    EXPECT_EQ(g_Bbt[1], 0x34);
    EXPECT_EQ(g_Bbt[0], 0x00);
}
