// Partition table and meta record on the SoC model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <zlib.h>

#include "NandRig.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"
#include "ZelvNonOS_NandPart.h"
#include "ZelvNonOS_NandPartTable.h"

using nandrig::kMain;
using nandrig::Rig;

namespace {

std::vector<uint8_t> flashBytes(const Rig &rig, uint32_t block, uint32_t firstPage, uint32_t pages)
{
    std::vector<uint8_t> v;
    for (uint32_t p = 0; p < pages; p++) {
        std::vector<uint8_t> m = rig.mainArea(block, firstPage + p);
        v.insert(v.end(), m.begin(), m.end());
    }
    return v;
}

uint32_t le32(const std::vector<uint8_t> &v, size_t off)
{
    return v[off] | v[off + 1] << 8 | v[off + 2] << 16 | uint32_t(v[off + 3]) << 24;
}

} // namespace

TEST(NandPartTable, BlankTableRepairedAndWrittenWithMeta)
{
    Rig rig;
    rig.init();
    static ZELV_NAND_PART_TABLE_s ptb;
    int get = 1, set = 1;
    rig.run([&] {
        get = ZelvNonOS_NandGetPartTable(&ptb);
        ZelvNonOS_NandGetDevParam(&ptb);
        set = ZelvNonOS_NandSetPartTable(&ptb);
    });
    EXPECT_EQ(get, 0);
    EXPECT_EQ(set, 0) << rig.take();

    std::vector<uint8_t> t = flashBytes(rig, 1, 0, 2);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(std::vector<uint8_t>(t.begin() + 28 * i, t.begin() + 28 * i + 24), std::vector<uint8_t>(24, 0)) << i;
        EXPECT_EQ(std::vector<uint8_t>(t.begin() + 28 * i + 24, t.begin() + 28 * i + 28), (std::vector<uint8_t>{0xE6, 0xDF, 0x32, 0x87}));
    }
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 280, t.begin() + 420), std::vector<uint8_t>(140, 0xFF));   // entries 10-14
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 420, t.begin() + 1524), std::vector<uint8_t>(1104, 0));
    EXPECT_EQ(le32(t, 1524), 0x8732DFE6u);
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 1528, t.end()), std::vector<uint8_t>(4096 - 1528, 0xFF));
    EXPECT_EQ(std::memcmp(t.data(), &ptb, 4096), 0);   // the caller sees the repaired table

    // Meta record in page 2: magic, ranges, names, regions and a CRC-32 zlib agrees with.
    std::vector<uint8_t> m = rig.mainArea(1, 2);
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 600, m.begin() + 604), (std::vector<uint8_t>{0xBD, 0x9F, 0x21, 0x33}));
    const uint32_t ranges[15][2] = {{0, 1}, {1, 2}, {3, 2}, {5, 16}, {21, 256}, {277, 64}, {341, 112}, {0, 0}, {0, 0}, {0, 0},
                                    {453, 429}, {882, 0}, {882, 120}, {1002, 7}, {1009, 13}};
    for (int i = 0; i < 15; i++) {
        EXPECT_EQ(le32(m, 40 * i), ranges[i][0]) << i;
        EXPECT_EQ(le32(m, 40 * i + 4), ranges[i][1]) << i;
    }
    EXPECT_EQ(std::string((const char *)&m[40 * 12 + 8], 25), "Index for Video Recording");
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 40 * 12 + 8 + 25, m.begin() + 40 * 13), std::vector<uint8_t>(7, 0));
    EXPECT_EQ(std::string((const char *)&m[40 * 10 + 8]), "Storage1");
    EXPECT_EQ(le32(m, 792), 0xA0001000u);
    EXPECT_EQ(le32(m, 812), 0xA0509DC0u);
    EXPECT_EQ(le32(m, 840), 0x00508DA8u);
    EXPECT_EQ(le32(m, 900), 0x24A78u);
    std::vector<uint8_t> c = m;
    std::memset(&c[904], 0, 4);
    EXPECT_EQ(le32(m, 904), uint32_t(crc32(0L, c.data(), 948)));
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 948, m.end()), std::vector<uint8_t>(kMain - 948, 0));

    static ZELV_NAND_PART_META_s meta;
    int gm = 1;
    rig.run([&] { gm = ZelvNonOS_NandGetMeta(&meta); });
    EXPECT_EQ(gm, 0);
    EXPECT_EQ(std::memcmp(&meta, m.data(), sizeof(meta)), 0);
}

TEST(NandPartTable, RepairKeepsValidEntriesAndParam)
{
    for (bool paramValid : {true, false}) {
        SCOPED_TRACE(paramValid ? "valid Param" : "outdated Param");
        Rig rig;
        rig.init();
        static ZELV_NAND_PART_TABLE_s ptb;
        std::memset(&ptb, 0xFF, sizeof(ptb));
        ptb.Part[4].Magic = 0x8732DFE6u;           // current entry, other words 0xFF
        ptb.Part[5] = {1, 2, 3, 4, 5, 6, 0x1234};  // outdated entry
        ptb.Part[12] = {7, 7, 7, 7, 7, 7, 7};      // entries 10-14 are left alone
        std::strcpy(ptb.Param.SN, "SN-42");
        ptb.Param.Magic = paramValid ? 0x8732DFE6u : 0;
        int set = 1;
        rig.run([&] { set = ZelvNonOS_NandSetPartTable(&ptb); });
        EXPECT_EQ(set, 0);
        static ZELV_NAND_PART_TABLE_s back;
        int get = 1;
        rig.run([&] { get = ZelvNonOS_NandGetPartTable(&back); });
        EXPECT_EQ(get, 0);
        EXPECT_EQ(back.Part[4].Crc32, 0xFFFFFFFFu);
        EXPECT_EQ(back.Part[5].Crc32, 0u);
        EXPECT_EQ(back.Part[5].Magic, 0x8732DFE6u);
        EXPECT_EQ(back.Part[12].Magic, 7u);
        EXPECT_EQ(std::string(back.Param.SN), paramValid ? "SN-42" : "");
        EXPECT_EQ(back.Param.Magic, 0x8732DFE6u);
        EXPECT_EQ(back.Rsv[0], 0xFF);
    }
}

TEST(NandPartTable, FactoryBadFirstBlockMovesBothRecords)
{
    sim::NandFaults f;
    f.badBlocks = {1};
    Rig rig(f);
    rig.init();
    static ZELV_NAND_PART_TABLE_s ptb;
    static ZELV_NAND_PART_META_s meta;
    int set = 1, get = 1, gm = 1;
    rig.run([&] {
        ZelvNonOS_NandGetPartTable(&ptb);
        set = ZelvNonOS_NandSetPartTable(&ptb);
        get = ZelvNonOS_NandGetPartTable(&ptb);
        gm = ZelvNonOS_NandGetMeta(&meta);
    });
    EXPECT_EQ(set, 0);
    EXPECT_EQ(get, 0);
    EXPECT_EQ(gm, 0);
    EXPECT_EQ(le32(rig.mainArea(2, 2), 600), 0x33219FBDu);
    EXPECT_EQ(meta.Magic, 0x33219FBDu);
    EXPECT_EQ(ptb.Param.Magic, 0x8732DFE6u);
}

// One transfer of the table read that fails (a DMA error) does not lose the
// table: the read is tried once more.
TEST(NandPartTable, TableReadAfterADmaErrorIsTriedAgain)
{
    static ZELV_NAND_PART_TABLE_s ptb, again;
    uint64_t before = 0;
    {
        Rig rig;
        rig.init();
        rig.run([&] {
            ZelvNonOS_NandGetPartTable(&ptb);
            ZelvNonOS_NandSetPartTable(&ptb);
        });
        before = rig.soc.flash().transferCount();
    }
    sim::NandFaults f;
    f.dmaErrors.push_back({before + 1, sim::DmaFault::Read});   // the next read's transfer
    Rig rig(f);
    rig.init();
    int set = 1, get = 1;
    rig.run([&] {
        ZelvNonOS_NandGetPartTable(&ptb);
        set = ZelvNonOS_NandSetPartTable(&ptb);
    });
    ASSERT_EQ(rig.soc.flash().transferCount(), before) << "the same operations as the run without the fault";
    rig.take();
    std::memset(&again, 0, sizeof again);
    rig.run([&] { get = ZelvNonOS_NandGetPartTable(&again); });
    std::string out = rig.take();
    EXPECT_EQ(set, 0);
    EXPECT_EQ(get, 0) << out;
    EXPECT_NE(out.find("ZelvNonOS_NandRead DMA error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Get ptb failed"), std::string::npos) << out;
    EXPECT_EQ(std::memcmp(&again, &ptb, sizeof ptb), 0) << "the table as written";
}

TEST(NandPartTable, MetaWriteThatFailsVerification)
{
    sim::NandFaults f;
    f.programFails.push_back({1, 2, 0});   // the meta page never takes data
    Rig rig(f);
    rig.init();
    static ZELV_NAND_PART_TABLE_s ptb;
    static ZELV_NAND_PART_META_s meta;
    int set = 0, gm = 0;
    rig.run([&] {
        ZelvNonOS_NandGetPartTable(&ptb);
        set = ZelvNonOS_NandSetPartTable(&ptb);
    });
    std::string out = rig.take();
    EXPECT_EQ(set, -4);
    EXPECT_NE(out.find("set meta failed"), std::string::npos) << out;
    // The mark of the block cannot take either (it needs page 2): the table
    // alone holds the block bad, and the reader goes on to the next block,
    // where it finds no meta record.
    EXPECT_EQ(nandrig::fwClass(1), NAND_BLOCK_LATE_BAD);
    EXPECT_EQ(rig.flashClass(1), NAND_BLOCK_GOOD);
    EXPECT_TRUE(rig.tableMatchesMarks({1}));
    rig.run([&] { gm = ZelvNonOS_NandGetMeta(&meta); });
    EXPECT_EQ(gm, 0);
    EXPECT_EQ(meta.Magic, 0xFFFFFFFFu);
}

TEST(NandPartTable, NoGoodBlockInThePartition)
{
    sim::NandFaults f;
    f.badBlocks = {1, 2};
    Rig rig(f);
    rig.init();
    static ZELV_NAND_PART_TABLE_s ptb;
    int get = 0, set = 0;
    rig.run([&] {
        get = ZelvNonOS_NandGetPartTable(&ptb);
        set = ZelvNonOS_NandSetPartTable(&ptb);
    });
    EXPECT_EQ(get, -2);
    EXPECT_EQ(set, -3);
    std::string out = rig.take();
    EXPECT_NE(out.find("\r\nGet ptb failed"), std::string::npos);
    EXPECT_NE(out.find("\r\nSet ptb failed"), std::string::npos);
}

// The readers serve only the main-area size the device configuration gives,
// on blocks that hold the table's and the meta record's pages: another size
// would read whole pages past the caller's record (or, as small as 1 to 16
// bytes, run into later blocks), and too few pages per block would too.
// Nothing is read then, and both records come back as a failed read leaves them.
TEST(NandPartTable, ReadersServeOnlyPagesThatFitTheRecordsAndTheBlock)
{
    const struct {
        UINT16 mainSize, pagesPerBlock;
        bool served;
    } cases[] = {
        {2048, 64, true},  {2048, 3, true},  {2048, 2, false}, {0, 64, false},    {1, 64, false},
        {16, 64, false},   {512, 64, false}, {1024, 64, false}, {1536, 64, false}, {3072, 64, false},
        {4096, 64, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mainSize) + " bytes, " + std::to_string(c.pagesPerBlock) + " pages per block");
        Rig rig;
        rig.init();
        static ZELV_NAND_PART_TABLE_s ptb;
        static ZELV_NAND_PART_META_s meta;
        int get = 0, getMeta = 0, setMeta = 0;
        const uint64_t reads = rig.chip().counters().pageReads, programs = rig.chip().counters().pagePrograms;
        rig.run([&] {
            ZELV_NAND_DEV_s *pDev = ZelvRTSL_NandGetDev();
            const UINT16 wasMain = pDev->DevLogicInfo.MainSize, wasPages = pDev->DevLogicInfo.PagesPerBlock;
            pDev->DevLogicInfo.MainSize = c.mainSize;
            pDev->DevLogicInfo.PagesPerBlock = c.pagesPerBlock;
            get = ZelvNonOS_NandGetPartTable(&ptb);
            getMeta = ZelvNonOS_NandGetMeta(&meta);
            if (!c.served)
                setMeta = ZelvNonOS_NandSetMeta();
            pDev->DevLogicInfo.MainSize = wasMain;
            pDev->DevLogicInfo.PagesPerBlock = wasPages;
        });
        const std::string out = rig.take();
        if (c.served) {
            EXPECT_EQ(get, 0) << out;
            EXPECT_EQ(getMeta, 0) << out;
            EXPECT_EQ(rig.chip().counters().pageReads, reads + 3) << "two table pages and one meta page";
            continue;
        }
        EXPECT_EQ(get, -2);
        EXPECT_EQ(getMeta, -5);
        EXPECT_EQ(setMeta, -4) << "the meta writer refuses the same geometry";
        EXPECT_EQ(rig.chip().counters().pageReads, reads);
        EXPECT_EQ(rig.chip().counters().pagePrograms, programs);
        const std::vector<uint8_t> t(reinterpret_cast<uint8_t *>(&ptb), reinterpret_cast<uint8_t *>(&ptb + 1));
        const std::vector<uint8_t> m(reinterpret_cast<uint8_t *>(&meta), reinterpret_cast<uint8_t *>(&meta + 1));
        EXPECT_EQ(t, std::vector<uint8_t>(sizeof ptb, 0xFF));
        EXPECT_EQ(m, std::vector<uint8_t>(sizeof meta, 0xFF));
        EXPECT_NE(out.find("\r\nGet ptb failed"), std::string::npos) << out;
        EXPECT_NE(out.find("\r\nGet meta failed"), std::string::npos) << out;
    }
}
