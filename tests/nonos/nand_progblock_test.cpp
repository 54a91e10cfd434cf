// Image programming over a block range on the SoC model, with the faults that
// make a block fail and the reads that must or must not mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "HostDma.h"
#include "NandRig.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"

using nandrig::kMain;
using nandrig::kPages;
using nandrig::Rig;

namespace {

std::vector<int> g_progress;

int recordProgress(int percentage, void *arg)
{
    EXPECT_EQ(arg, nullptr);
    g_progress.push_back(percentage);
    return 0;
}

std::vector<uint8_t> makeImage(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = uint8_t(seed + i * 7 + (i >> 11));
    return v;
}

// The buffer's bytes that page `pg` of an image programmed from it holds.
std::vector<uint8_t> imagePage(const std::vector<uint8_t> &buf, size_t pg)
{
    return std::vector<uint8_t>(buf.begin() + pg * kMain, buf.begin() + (pg + 1) * kMain);
}

bool blockErased(const Rig &rig, uint32_t block)
{
    for (uint32_t pg = 0; pg < kPages; pg++) {
        std::vector<uint8_t> p = rig.page(block, pg);
        if (p != std::vector<uint8_t>(p.size(), 0xFF))
            return false;
    }
    return true;
}

// The first rawSize bytes of image (all of it by default), from a buffer where
// DMA reaches it that holds the image's bytes and ends where they end.
int progBlock(Rig &rig, const std::vector<uint8_t> &image, uint32_t start, uint32_t num, size_t rawSize = SIZE_MAX)
{
    int ret = 0;
    if (rawSize == SIZE_MAX)
        rawSize = image.size();
    g_progress.clear();
    rig.take();
    zelvhost::DmaBuffer img(image);
    rig.run([&] { ret = ZelvNonOS_NandProgBlock(img.data(), (UINT32)rawSize, start, num, recordProgress, nullptr); });
    return ret;
}

// Image pages laid out in the given blocks in order.
void expectLayout(const Rig &rig, const std::vector<uint8_t> &img, const std::vector<uint32_t> &blocks)
{
    size_t pages = img.size() / kMain;
    for (size_t i = 0; i < pages; i++) {
        uint32_t b = blocks[i / kPages];
        ASSERT_EQ(rig.mainArea(b, i % kPages), imagePage(img, i)) << "image page " << i << " in block " << b;
    }
}

} // namespace

TEST(NandProgBlock, ImageOverGoodBlocksThenTheRestErased)
{
    Rig rig;
    rig.init();
    // 2.5 blocks and a partial page, from a buffer that holds the last page whole.
    const size_t rawSize = 2 * kPages * kMain + 33 * kMain + 100;
    std::vector<uint8_t> img = makeImage(2 * kPages * kMain + 34 * kMain, 1);
    // Leftovers of an earlier image in the range's last block.
    zelvhost::DmaBuffer junk(kMain, 0x5A);
    rig.run([&] { ZelvNonOS_NandProgram(24, 7, 1, junk.data(), NULL, NAND_AREA_MAIN_ECC); });

    EXPECT_GE(progBlock(rig, img, 21, 4, rawSize), 0) << rig.take();   // 0 or the last erase's status
    expectLayout(rig, img, {21, 22, 23});
    // The final page is the buffer's, also past the image's end.
    std::vector<uint8_t> last = rig.mainArea(23, 33);
    EXPECT_EQ(std::vector<uint8_t>(last.begin() + 100, last.end()),
              std::vector<uint8_t>(img.begin() + rawSize, img.end()));
    EXPECT_TRUE(blockErased(rig, 24));
    EXPECT_EQ(g_progress, (std::vector<int>{int(kPages * kMain / (rawSize / 100)), int(2 * kPages * kMain / (rawSize / 100)), 100}));
    EXPECT_TRUE(rig.tableMatchesMarks());
}

TEST(NandProgBlock, EmptyRangeTouchesNothing)
{
    Rig rig;
    rig.init();
    std::vector<uint8_t> img = makeImage(kMain, 2);
    uint64_t ops = rig.soc.flash().transferCount();
    EXPECT_EQ(progBlock(rig, img, 21, 0), -1);
    EXPECT_EQ(progBlock(rig, img, 0xFFFFFFF0u, 0x20), -1);
    EXPECT_EQ(rig.soc.flash().transferCount(), ops);
    EXPECT_EQ(rig.take(), "");
    EXPECT_TRUE(g_progress.empty());
}

TEST(NandProgBlock, FailingBlocksAreLeftAndTheDataMovesOn)
{
    const uint32_t S = 300;   // range [300, 304)
    const struct {
        const char *what;
        sim::NandFaults faults;
        std::vector<uint32_t> factoryMarks;
        std::string line;          // what the walk prints for the failing block
        std::vector<uint32_t> layout;
        int lateBad;               // block left late-bad, or -1
        bool markTakes;            // its mark is on the flash
    } cases[] = {
        {"program failure at page 10", [] { sim::NandFaults f; f.programFails.push_back({S, 10, 0}); return f; }(), {},
         "\r\nZelvNonOS_NandProgram failed (block 300)!\r\nprogram failed. <block 300, page 10>\r\nlate developed bad block found. <block 300>",
         {S + 1, S + 2}, int(S), true},
        // Every program of the block fails from page 10 on, the mark's too:
        // the table alone keeps its half-written data from being taken for good.
        {"program failures from page 10 on", [] { sim::NandFaults f; f.programFails.push_back({S, -1, 10}); return f; }(), {},
         "\r\nmark bad block failed. <block 300>...\r\nlate developed bad block found. <block 300>",
         {S + 1, S + 2}, int(S), false},
        {"uncorrectable read-back at page 5", [] { sim::NandFaults f; f.bitFlips.push_back({S, 5, 2, 20}); return f; }(), {},
         "\r\nZelvNonOS_NandRead ECC error\r\nread failed. <block 300, page 5>\r\nlate developed bad block found. <block 300>",
         {S + 1, S + 2}, int(S), true},
        {"erase failure", [] { sim::NandFaults f; f.eraseFails.push_back({S + 1, 0}); return f; }(), {},
         "\r\nZelvNonOS_NandErase failed (block 301)!\r\nerase failed. <block 301>\r\nTry next block...",
         {S, S + 2}, int(S + 1), true},
        {"factory-bad block in the range", {}, {S},
         "\r\ninitial bad block found. <block 300>", {S + 1, S + 2}, -1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim::NandFaults f = c.faults;
        f.badBlocks = c.factoryMarks;
        Rig rig(f);
        rig.init();
        std::vector<uint8_t> img = makeImage(kPages * kMain + 40 * kMain, 3);
        EXPECT_GE(progBlock(rig, img, S, 4), 0);
        std::string out = rig.take();
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        expectLayout(rig, img, c.layout);
        EXPECT_TRUE(blockErased(rig, S + 3));
        EXPECT_EQ(g_progress.back(), 100);
        EXPECT_EQ(std::count(g_progress.begin(), g_progress.end(), 100), 1);
        if (c.lateBad >= 0) {
            EXPECT_EQ(nandrig::fwClass(c.lateBad), NAND_BLOCK_LATE_BAD);
            EXPECT_EQ(rig.flashClass(c.lateBad), c.markTakes ? NAND_BLOCK_LATE_BAD : NAND_BLOCK_GOOD);
        }
        if (c.markTakes)
            EXPECT_TRUE(rig.tableMatchesMarks());
        else
            EXPECT_TRUE(rig.tableMatchesMarks({uint32_t(c.lateBad)}));
        // Both copies on flash hold the table in RAM.
        std::vector<uint8_t> table(256);
        for (int i = 0; i < 256; i++)
            table[i] = uint8_t(~g_Bbt[i]);
        EXPECT_EQ(rig.copyBytes(1023, 256), table);
        EXPECT_EQ(rig.copyBytes(1022, 256), rig.copyBytes(1023, 256));
    }
}

TEST(NandProgBlock, ImageThatDoesNotFitNeverReaches100)
{
    sim::NandFaults f;
    f.programFails.push_back({401, 0, 0});
    Rig rig(f);
    rig.init();
    std::vector<uint8_t> img = makeImage(2 * kPages * kMain, 4);
    EXPECT_EQ(progBlock(rig, img, 400, 2), -1);
    EXPECT_EQ(g_progress, (std::vector<int>{int(kPages * kMain / (img.size() / 100))}));
    EXPECT_TRUE(rig.tableMatchesMarks());
}

TEST(NandProgBlock, EveryBlockFactoryBad)
{
    sim::NandFaults f;
    f.badBlocks = {500, 501};
    Rig rig(f);
    rig.init();
    std::vector<uint8_t> img = makeImage(kMain, 5);
    uint64_t erases = rig.soc.flash().chip().counters().blockErases;
    EXPECT_EQ(progBlock(rig, img, 500, 2), -1);
    EXPECT_EQ(rig.take(), "\r\ninitial bad block found. <block 500>\r\ninitial bad block found. <block 501>");
    EXPECT_EQ(rig.soc.flash().chip().counters().blockErases, erases);
}

TEST(NandProgBlock, LastBlockEraseFailureFailsTheResult)
{
    sim::NandFaults f;
    f.eraseFails.push_back({601, 0});
    Rig rig(f);
    rig.init();
    std::vector<uint8_t> img = makeImage(10 * kMain, 6);
    EXPECT_EQ(progBlock(rig, img, 600, 2), -1);
    expectLayout(rig, img, {600});
    EXPECT_EQ(g_progress, (std::vector<int>{100}));
}

TEST(NandProgBlock, EmptyImageWritesOneWholePageFromTheBuffer)
{
    Rig rig;
    rig.init();
    std::vector<uint8_t> img = makeImage(kMain, 9);
    EXPECT_GE(progBlock(rig, img, 700, 2, 0), 0);
    EXPECT_EQ(g_progress, (std::vector<int>{100}));
    expectLayout(rig, img, {700});
    EXPECT_EQ(rig.mainArea(700, 1), std::vector<uint8_t>(kMain, 0xFF));
    EXPECT_TRUE(blockErased(rig, 701));
}

TEST(NandPageOps, CorrectableFlipsAndDmaErrorsNeverMark)
{
    // Find the transfer numbers of the two reads below on a clean run first.
    uint64_t before;
    {
        Rig probe;
        probe.init();
        before = probe.soc.flash().transferCount();
    }
    sim::NandFaults f;
    f.bitFlips.push_back({800, 0, 1, 3});                 // correctable
    f.dmaErrors.push_back({before + 2, sim::DmaFault::Read});
    f.dmaErrors.push_back({before + 3, sim::DmaFault::Addr});
    Rig rig(f);
    rig.init();
    ASSERT_EQ(rig.soc.flash().transferCount(), before);
    zelvhost::DmaBuffer img(makeImage(kMain, 7));
    alignas(32) static UINT8 buf[kMain + 32];
    int r1 = 1, r2 = 0, r3 = 0;
    rig.take();
    rig.run([&] {
        r1 = ZelvNonOS_NandProgram(800, 0, 1, img.data(), NULL, NAND_AREA_MAIN_ECC) < 0 ? -1 : 0;
        r2 = ZelvNonOS_NandRead(800, 0, 1, buf, NULL, NAND_AREA_MAIN_ECC);      // DMA read error
        r3 = ZelvNonOS_NandProgram(801, 0, 1, img.data(), NULL, NAND_AREA_MAIN_ECC); // DMA address error
    });
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, -1);
    EXPECT_EQ(r3, -1);
    EXPECT_EQ(rig.take(), "\r\nZelvNonOS_NandRead DMA error\r\nZelvNonOS_NandProgram DMA error");
    int r4 = -1;
    rig.run([&] { r4 = ZelvNonOS_NandRead(800, 0, 1, buf + 8, NULL, NAND_AREA_MAIN_ECC); });   // misaligned, flips corrected
    EXPECT_EQ(r4, 0);
    EXPECT_EQ(std::vector<uint8_t>(buf + 8, buf + 8 + kMain), img.bytes());
    EXPECT_EQ(rig.take(), "");
    EXPECT_EQ(nandrig::fwClass(800), NAND_BLOCK_GOOD);
    EXPECT_EQ(nandrig::fwClass(801), NAND_BLOCK_GOOD);
    EXPECT_TRUE(rig.tableMatchesMarks());
}

TEST(NandPageOps, EraseClearsALateBadBlockAndRewritesBothCopies)
{
    Rig rig;
    rig.setMark(900, 2);
    rig.init();
    EXPECT_EQ(rig.copyBytes(1023, 256)[225], 0xFE);
    int r = -1;
    rig.run([&] { r = ZelvNonOS_NandErase(900); });
    EXPECT_GE(r, 0);
    EXPECT_EQ(nandrig::fwClass(900), NAND_BLOCK_GOOD);
    EXPECT_EQ(rig.copyBytes(1023, 256)[225], 0xFF);
    EXPECT_EQ(rig.copyBytes(1022, 256)[225], 0xFF);
}

TEST(NandPageOps, MarkingResults)
{
    sim::NandFaults f;
    f.badBlocks = {40};
    Rig rig(f);
    rig.init();
    int rFactory = 0, rZero = 0, rGood = -1;
    rig.run([&] {
        rFactory = NandMarkBlock(40);   // marks written, entry stays factory-bad
        rZero = NandMarkBlock(0);       // block 0 is never entered as bad
        rGood = NandMarkBlock(41);
    });
    EXPECT_EQ(rFactory, -1);
    EXPECT_EQ(rZero, -1);
    EXPECT_EQ(rGood, 0);
    EXPECT_EQ(rig.spare(40, 2)[0], 0x00);
    EXPECT_EQ(rig.spare(40, 3)[0], 0x00);
    EXPECT_EQ(nandrig::fwClass(40), NAND_BLOCK_INITIAL_BAD);
    EXPECT_EQ(nandrig::fwClass(0), NAND_BLOCK_GOOD);
    EXPECT_EQ(nandrig::fwClass(41), NAND_BLOCK_LATE_BAD);
    EXPECT_EQ(rig.copyBytes(1023, 256)[10], 0xF8);   // block 40 factory (00), block 41 late (10)
}
