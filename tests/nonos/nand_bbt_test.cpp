// Bad-block table on the SoC model: built from a blank device, found again,
// rebuilt from one copy, and the exact bytes of both copies.
#include <gtest/gtest.h>

#include "HostDma.h"
#include "NandRig.h"
#include "ZelvFWPROG_Nand.h"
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

// A copy whose page cannot be read counts as missing: the table comes from the
// other copy, or else from the marks, never from an all-good table that would
// have the factory-bad blocks erased and programmed.
TEST(NandBbt, CopyThatCannotBeReadFallsBackToTheMirrorThenTheMarks)
{
    const struct {
        const char *what;
        std::vector<sim::BitFlipFault> flips;
        std::vector<sim::DmaFault> dma;
        bool mirrorThere;
        const char *readLine;     // the page layer's line for the failed read
        bool scanned;             // the table came from the marks
    } cases[] = {
        // Transfers of bring-up: 1 class of 1023, 2 its spare (main found), 3-5
        // the same for the mirror, 6 the main copy's page.
        {"main copy's read: DMA error once", {}, {{6, sim::DmaFault::Read}}, true,
         "\r\nZelvNonOS_NandRead DMA error", false},
        {"main copy uncorrectable", {{1023, 0, 1, 20}}, {}, true, "\r\nZelvNonOS_NandRead ECC error", false},
        {"both copies uncorrectable", {{1023, 0, 1, 20}, {1022, 0, 2, 20}}, {}, true,
         "\r\nZelvNonOS_NandRead ECC error", true},
        {"main copy uncorrectable, no mirror", {{1023, 0, 1, 20}}, {}, false, "\r\nZelvNonOS_NandRead ECC error", true},
    };
    // A flash programmed before: block 3 factory-bad, 300 marked late-bad, both copies.
    sim::NandFaults base;
    base.badBlocks = {3};
    Rig rig(base);
    rig.setMark(300, 2);
    rig.init();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim::NandFaults f;
        f.bitFlips = c.flips;
        f.dmaErrors = c.dma;
        Rig rig2(f);   // no marks of its own: only those copied from the flash
        for (uint32_t b : {3u, 300u, 1022u, 1023u}) {
            if (b == 1022 && !c.mirrorThere)
                continue;
            for (uint32_t pg = 0; pg < 4; pg++) {
                std::vector<uint8_t> p = rig.page(b, pg);
                rig2.soc.flash().chip().poke(b * nandrig::kPages + pg, p.data());
            }
        }
        rig2.init();
        std::string out = rig2.take();
        EXPECT_NE(out.find(c.readLine), std::string::npos) << out;
        EXPECT_NE(out.find("Read failed. <block 1023, page 0>."), std::string::npos) << out;
        EXPECT_EQ(out.find("\r\nScanning device to create bad blocks table.") != std::string::npos, c.scanned) << out;
        EXPECT_EQ(out.find("\r\nInitial bad block found at 3.") != std::string::npos, c.scanned) << out;
        EXPECT_EQ(nandrig::fwClass(3), NAND_BLOCK_INITIAL_BAD);
        EXPECT_EQ(nandrig::fwClass(300), NAND_BLOCK_LATE_BAD);
        EXPECT_EQ(rig2.flashClass(3), NAND_BLOCK_INITIAL_BAD) << "the factory marks stay";
        EXPECT_EQ(g_MainBbtDesc.Block, 1023u) << "the main copy is rewritten in its own block";
        EXPECT_EQ(g_MirrBbtDesc.Block, 1022u);
        // A copy that took the table holds it; one whose block keeps failing
        // is marked, and the table holds the block bad.
        std::vector<uint8_t> table(256);
        for (int i = 0; i < 256; i++)
            table[i] = uint8_t(~g_Bbt[i]);
        if (c.flips.empty()) {
            EXPECT_EQ(rig2.copyBytes(1023, 256), table);
            EXPECT_TRUE(rig2.tableMatchesMarks());
        } else {
            EXPECT_EQ(nandrig::fwClass(1023), NAND_BLOCK_LATE_BAD);
            EXPECT_EQ(rig2.flashClass(1023), NAND_BLOCK_LATE_BAD);
        }
        // Programming over block 3 passes it over.
        rig2.take();
        zelvhost::DmaBuffer img(nandrig::kMain, 0x11);
        rig2.run([&] { EXPECT_GE(ZelvNonOS_NandProgBlock(img.data(), nandrig::kMain, 3, 2, nullptr, nullptr), 0); });
        EXPECT_EQ(rig2.take().rfind("\r\ninitial bad block found. <block 3>", 0), 0u);
        EXPECT_EQ(rig2.flashClass(3), NAND_BLOCK_INITIAL_BAD);
    }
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

// The end-of-run check reads the flash as a later boot would and changes
// nothing: not the flash, not the run's table. Here its reads fail: a stale
// main copy in block 1000 (found because 1023 carries a mark) reads
// uncorrectable, and so does the partition table's page.
TEST(NandBbt, EndOfRunCheckWithFailingReadsWritesNothing)
{
    sim::NandFaults f;
    f.bitFlips.push_back({1000, 0, 0, 12});
    f.bitFlips.push_back({1, 0, 2, 12});
    Rig rig(f);
    rig.init();
    int r = -1;
    rig.run([&] {
        r = NandMarkBlock(500);   // both copies now hold 500 late-bad
        zelvhost::DmaBuffer ptb(2 * nandrig::kMain, 0x33);
        ZelvNonOS_NandProgram(1, 0, 2, ptb.data(), NULL, NAND_AREA_MAIN_ECC);
    });
    ASSERT_EQ(r, 0) << rig.take();
    std::vector<uint8_t> copy = rig.page(1023, 0);
    rig.soc.flash().chip().poke(1000 * nandrig::kPages, copy.data());
    rig.setMark(1023, 2);
    rig.take();

    const sim::NandCounters before = rig.soc.flash().chip().counters();
    std::vector<uint8_t> runTable(g_Bbt, g_Bbt + NAND_BBT_SIZE);
    std::vector<uint8_t> spare1000 = rig.spare(1000, 2), spare1 = rig.spare(1, 2);
    UINT8 later[NAND_BBT_SIZE];
    ZELV_IMG_HEADER header = {};
    header.ImgLen = 2048;
    header.Magic = 0xA324EB90u;
    UINT8 *images[ZELV_NUM_FW_ONLY_PARTITION] = {};
    images[ZELV_PARTITION_BOOTLOADER] = reinterpret_cast<UINT8 *>(&header);
    UINT32 moved = 0, unrecorded = 0;
    rig.run([&] {
        NandBbtLaterBootTable(later);
        moved = ZelvFWPROG_NandCheckLaterBoot(1u << ZELV_PARTITION_BOOTLOADER, images, &unrecorded);
    });
    std::string out = rig.take();
    EXPECT_NE(out.find("Read failed. <block 1000, page 0>."), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nGet ptb failed"), std::string::npos) << out;

    const sim::NandCounters &after = rig.soc.flash().chip().counters();
    EXPECT_EQ(after.pagePrograms, before.pagePrograms) << out;
    EXPECT_EQ(after.blockErases, before.blockErases) << out;
    EXPECT_EQ(rig.spare(1000, 2), spare1000) << "block 1000 not marked";
    EXPECT_EQ(rig.spare(1, 2), spare1) << "block 1 not marked";
    EXPECT_EQ(std::vector<uint8_t>(g_Bbt, g_Bbt + NAND_BBT_SIZE), runTable) << "the run's table unchanged";
    EXPECT_EQ(g_MainBbtDesc.Block, 1023u);
    EXPECT_EQ(g_MirrBbtDesc.Block, 1022u);

    // What a later boot concludes: the stale main copy unreadable, the mirror's table.
    EXPECT_EQ(NandBbtClassIn(later, 500), NAND_BLOCK_LATE_BAD);
    EXPECT_EQ(NandBbtClassIn(later, 1000), NAND_BLOCK_GOOD);
    EXPECT_EQ(moved, 0u);
    EXPECT_EQ(unrecorded, 1u << ZELV_PARTITION_BOOTLOADER) << "the table a later boot reads cannot be read";
}
