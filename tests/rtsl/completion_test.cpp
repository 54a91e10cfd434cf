// Completion latches, status decoders, the erased-page rule, and the ECC
// path through the controller model (BCH per 512-byte sector).
#include <gtest/gtest.h>

#include <cstring>

#include "FlashFixture.h"
#include "ZelvCSL_FIO.h"
#include "ZelvRTSL_DMA.h"

// Checks how the end of a flash transfer is judged. Wait functions copy the status registers into
// the shared records g_ZelvRTSL_FioCtrl and ZelvRTSL_DmaCtrl, and parse functions turn those
// records into 0, -1 or -2. The first three tests fill the records by hand and call one parser
// alone, while the last two run transfers on the simulated controller. A parser sees only what was
// latched last, so the matching wait has to come first.
TEST(Completion, FioDmaStatusVerdict)
{
    struct Case {
        UINT32 status;
        int want;
    };
    // Bit 26 gives -1 and outranks bit 25, which gives -2 on its own. Bit 24 and a leftover count
    // such as 0x840 do not affect the verdict.
    const Case cases[] = {
        {0, 0}, {1u << 24, 0}, {1u << 25, -2}, {1u << 26, -1}, {(1u << 25) | (1u << 26), -1}, {0x840, 0},
    };
    for (const Case &c : cases) {
        g_ZelvRTSL_FioCtrl.FlashTx.FioDmaStatus = c.status;
        EXPECT_EQ(ZelvRTSL_FioDmaParseStatus(), c.want) << hex32(c.status);
        // Parsing must leave the latched status in place, so a second caller gets the same
        // verdict.
        EXPECT_EQ(ZelvRTSL_FioDmaParseStatus(), c.want) << "the same answer again";
    }
}

TEST(Completion, FlashDmaStatusVerdict)
{
    struct Case {
        UINT32 main, spare;
        int want;
    };
    // The main and spare words are judged together, and an error bit in either one is enough for
    // -1: here bits 23 and 26 of the main word and bit 25 of the spare word.
    const Case cases[] = {
        {0, 0, 0},           {1u << 22, 0, 0},         {1u << 29, 0, 0},   // done, descriptor address error: not tested
        {0, 1u << 25, -1},   {1u << 23, 0, -1},        {1u << 26, 0, -1},  {0, 1u << 24, 0},
        {1u << 31, 1u << 27, 0},
    };
    for (const Case &c : cases) {
        ZelvRTSL_DmaCtrl.DmaChan[0].Status = c.main;
        ZelvRTSL_DmaCtrl.DmaChan[0].SpareStatus = c.spare;
        EXPECT_EQ(ZelvRTSL_FDmaParseStatus(), c.want) << hex32(c.main) << " " << hex32(c.spare);
    }
}

TEST(Completion, EccReportVerdictAndErasedPageRule)
{
    struct Case {
        const char *what;
        UINT32 rpt;
        UINT8 eccBits;
        UINT32 pages;
        int ffGroup;       // sector whose tested bytes are all 0xFF (-1: none)
        bool nullSpare;
        bool byte9Off;     // group 0 bytes 6-8 0xFF, byte 9 0xFE
        int want;
    };
    const UINT32 kFailed = 1u << 30, kCorr = 1u << 31;
    // Spare bytes are looked at only when EccFailed is set. One group of 16 spare bytes whose
    // tested bytes are all 0xFF turns the failure into 0, even though every other group here is
    // zero. With no pages the result is 0 despite EccFailed, and with a null spare there is
    // nothing to test, so the failure stands as -2.
    const Case cases[] = {
        {"clean", 0, 6, 1, -1, false, false, 0},
        {"corrected", kCorr, 6, 1, -1, false, false, 0},
        {"corrected, null spare", kCorr, 6, 1, -1, true, false, 0},
        {"uncorrectable, no erased group", kFailed, 6, 1, -1, false, false, -2},
        {"both bits: uncorrectable", kFailed | kCorr, 6, 1, -1, false, false, -2},
        {"bytes 6-9 all 0xFF", kFailed, 6, 1, 0, false, false, 0},
        {"bytes 38-41 all 0xFF", kFailed, 6, 1, 2, false, false, 0},
        {"byte 9 0xFE", kFailed, 6, 1, -1, false, true, -2},
        {"no pages", kFailed, 6, 0, -1, false, false, 0},
        {"null spare", kFailed, 6, 1, -1, true, false, -2},
        {"BCH-8 tests bytes 6-12: only 6-9 0xFF", kFailed, 8, 1, -1, false, true, -2},
        {"BCH-8 sector 3 bytes 6-12", kFailed, 8, 1, 3, false, false, 0},
        {"second page of two", kFailed, 6, 2, 5, false, false, 0},
    };
    static ZELV_NAND_DEV_INFO_s entry;
    for (const Case &c : cases) {
        FlashFixture f;
        // A copy is edited so that changing EccBits leaves ZelvNAND_DevInfo alone. It is static
        // because pDev keeps the pointer after the loop body ends.
        entry = ZelvNAND_DevInfo;
        entry.EccBits = c.eccBits;
        ZELV_NAND_DEV_s *pDev = ZelvRTSL_NandGetDev();
        pDev->pNandInfo = &entry;
        pDev->DevLogicInfo.SectorsPerPage = 4;
        alignas(32) UINT8 spare[128];
        std::memset(spare, 0x00, sizeof spare);
        // The tested bytes start at offset 6 of each 16-byte group: 4 bytes for BCH-6 and 7 for
        // BCH-8. With 4 sectors per page, group 5 is the second sector of the second page, bytes
        // 86-89.
        if (c.ffGroup >= 0)
            std::memset(spare + 16 * c.ffGroup + 6, 0xFF, c.eccBits == 6 ? 4 : 7);
        if (c.byte9Off) {
            std::memset(spare + 6, 0xFF, 4);
            spare[9] = 0xFE;
            if (c.eccBits == 8)
                spare[9] = 0xFF;   // 6-9 clean, 10-12 not: still not erased for BCH-8
        }
        g_ZelvRTSL_FioCtrl.FlashTx.EccRpt = c.rpt;
        EXPECT_EQ(ZelvRTSL_FioParseEccRpt(pDev, c.nullSpare ? nullptr : spare, c.pages), c.want) << c.what;
    }
}

TEST(Completion, WaitsAndLatchesLeaveTheRegistersClear)
{
    FlashFixture f;
    ASSERT_TRUE(f.configure());
    alignas(32) static UINT8 main[2048];
    ASSERT_EQ(f.run([] { ZelvRTSL_NandRead(ZelvRTSL_NandGetHost(), 0, 0, main, nullptr, 2048, 0, 2); }),
              sim::RunEnd::None);
    // The read has already started the transfer, so marking here leaves only the accesses made by
    // the three waits.
    size_t m = f.mark();
    f.run([] {
        ZelvRTSL_FDmaWaitInt();
        ZelvRTSL_FioWaitCmdInt();
        ZelvRTSL_FioWaitDmaInt();
    });
    // The chip is erased: the read is uncorrectable, so EccFailed is latched.
    const UINT32 spareStatus = (1u << 22) | (1u << 27) | 64;
    // The order is fixed: flash DMA interrupt and statuses first, then the ECC report, then the
    // FIO DMA status. The last one reads 0x01000840, which is bit 24 plus the byte count 2048 + 64
    // = 0x840.
    const std::vector<std::string> want = {
        R(0xE00123F0, 1),           W(0xE001230C, 0), R(0xE001230C, 0), W(0xE001230C, 0),
        R(0xE001220C, spareStatus), W(0xE001220C, 0), R(0xE00010A4, 0x40000000), W(0xE00010A4, 0),
        R(0xE000108C, 0x01000840),  W(0xE000108C, 0),
    };
    EXPECT_EQ(f.accesses(m), want);
    // The registers now read 0, but the records still hold the values, and those are what the
    // parse functions use.
    EXPECT_EQ(ZelvRTSL_DmaCtrl.DmaChan[0].SpareStatus, spareStatus);
    EXPECT_EQ(g_ZelvRTSL_FioCtrl.FlashTx.EccRpt, 0x40000000u);
    EXPECT_EQ(g_ZelvRTSL_FioCtrl.FlashTx.FioDmaStatus, 0x01000840u);
    EXPECT_EQ(f.soc.flash().fdmaReg(0x3F0), 0u) << "channel 0 drops once both statuses are clear";
}

// Program one page with ECC, then read it back through the model with bit flips.
TEST(Completion, EccDecodeThroughTheController)
{
    struct Case {
        const char *what;
        bool programmed;
        UINT32 flips;        // in sector 1
        UINT32 rptBits;      // EccFailed/EccCorrected expected
        int ecc;             // ZelvRTSL_FioParseEccRpt
        bool dataIntact;
    };
    const UINT32 kFailed = 1u << 30, kCorr = 1u << 31;
    // BCH-6 repairs up to 6 flips in a sector, so 6 and 7 sit on either side of the limit. Both
    // erased rows latch EccFailed, and the erased-page rule turns it into 0. That rule looks at
    // spare bytes only, so with 3 flips the verdict is still 0 although the data is not all 0xFF.
    const Case cases[] = {
        {"no flips", true, 0, 0, 0, true},
        {"t flips corrected", true, 6, kCorr, 0, true},
        {"t + 1 flips uncorrectable", true, 7, kFailed, -2, false},
        {"erased page", false, 0, kFailed, 0, true},
        {"erased page with flips", false, 3, kFailed, 0, false},
    };
    alignas(32) static UINT8 data[2048], spare[64], back[2048], backSpare[64];
    for (const Case &c : cases) {
        FlashFixture f;
        sim::NandConfig cfg;
        if (c.flips)
            cfg.faults.bitFlips.push_back({9, 5, 1, c.flips});
        f.chip(cfg);
        ASSERT_TRUE(f.soc.flash().eccReal());
        ASSERT_TRUE(f.configure());
        for (UINT32 i = 0; i < sizeof data; ++i)
            data[i] = (UINT8)(i * 13 + 1);
        std::memset(spare, 0xFF, sizeof spare);
        // A value other than 0xFF makes the later check of backSpare[1] meaningful, since an
        // unwritten byte would read 0xFF.
        spare[1] = 0x12;   // a protected byte
        PageResult prog, rd;
        auto end = f.run([&] {
            if (c.programmed)
                prog = programPages(9, 5, 1, data, spare, NAND_AREA_MAIN_SPARE_ECC);
            rd = readPages(9, 5, 1, back, backSpare, NAND_AREA_MAIN_SPARE_ECC);
        });
        ASSERT_EQ(end, sim::RunEnd::None) << c.what << ": " << f.soc.endMessage();
        if (c.programmed) {
            EXPECT_EQ(prog.ecc, 0);
            EXPECT_EQ(prog.status, 0xE0u);
        }
        EXPECT_EQ(g_ZelvRTSL_FioCtrl.FlashTx.EccRpt & (kFailed | kCorr), c.rptBits) << c.what;
        EXPECT_EQ(rd.ecc, c.ecc) << c.what;
        EXPECT_EQ(rd.fioDma, 0);
        EXPECT_EQ(rd.fdma, 0);
        if (c.programmed) {
            // Both sides are booleans, so the uncorrectable row also requires that the data really
            // differs.
            EXPECT_EQ(std::memcmp(back, data, sizeof data) == 0, c.dataIntact) << c.what;
            if (c.dataIntact) {
                EXPECT_EQ(backSpare[1], 0x12) << c.what;
            }
        } else {
            bool allFF = true;
            for (UINT8 b : back)
                allFF = allFF && b == 0xFF;
            EXPECT_EQ(allFF, c.dataIntact) << c.what;
        }
    }
}
