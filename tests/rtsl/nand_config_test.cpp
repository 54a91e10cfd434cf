// Device configuration: control word, geometry, BCH and split mode, bus timing.
#include <gtest/gtest.h>

#include <cstring>

#include "FlashFixture.h"
#include "ZelvRTSL_PLL.h"

// The trace is compared whole, so an added access fails here as well as a reordered one: split
// mode and BCH go first, the timing words after them.
TEST(NandConfig, BoardDeviceAt216MHzWritesSplitModeThenTheSixTimingWords)
{
    FlashFixture f;
    ASSERT_TRUE(f.configure()) << f.soc.endMessage();
    const std::vector<std::string> want = {
        R(0xE0001000, 0),          W(0xE00010A0, 0x80000094), W(0xE0001000, 0x00000054), W(0xE00123A0, 0x80000094),
        W(0xE0001128, 0x03030503), W(0xE000112C, 0x020D0202), W(0xE0001130, 0x03031605), W(0xE0001134, 0x04041610),
        W(0xE0001138, 0x08030D00), W(0xE000113C, 0x00051503),
    };
    EXPECT_EQ(f.accesses(), want);

    const ZELV_NAND_DEV_s *d = ZelvRTSL_NandGetDev();
    const ZELV_NAND_DEV_LOGIC_INFO_s &g = d->DevLogicInfo;
    EXPECT_EQ(d->Ctrl, 0x03E00340u);
    EXPECT_EQ(d->pNandInfo, &ZelvNAND_DevInfo);
    EXPECT_STREQ(d->Name, "ATO AFND1G08U3_128MB_PG2K");
    EXPECT_EQ(d->Present, 1);
    const UINT16 geometry[14] = {g.Cap, g.PlaneMap, g.Intlve, g.MainSize, g.SpareSize, g.PageSize, g.SectorSize,
                                 g.PagesPerBlock, g.SectorsPerPage, g.SectorsPerBlock, g.BlocksPerPlane,
                                 g.TotalBlocks, g.TotalPlanes, g.TotalZones};
    // The sizes depend on each other: 2048 + 64 = 2112 bytes a page, 2048 / 512 = 4 sectors a
    // page, 4 x 64 = 256 sectors a block.
    const UINT16 wantGeometry[14] = {0xFFFC, 1, 1, 2048, 64, 2112, 512, 64, 4, 256, 1024, 1024, 1, 1};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(geometry[i], wantGeometry[i]) << "field " << i;
    EXPECT_EQ(ZelvNAND_DevInfo.EccBits, 6);
    EXPECT_EQ(d->Format[0], -1);
    EXPECT_EQ(d->Format[1], -1);
    // With 0x20000-byte blocks this is page 16 of block 1022, the last block but one: 1022 x
    // 0x20000 = 0x07FC0000, plus 16 x 2048 = 0x8000.
    EXPECT_EQ(d->DsmDWAddr64, 133988352ull);
    EXPECT_EQ(d->DsmDWAddr64, 0x07FC8000ull);
    const ZELV_NAND_HOST_s *h = ZelvRTSL_NandGetHost();
    ASSERT_NE(h->pDWriteMain, nullptr);
    EXPECT_EQ(h->pDWriteMain[0], 0xFF);
    EXPECT_EQ(h->pDWriteMain[2047], 0xFF);
    // Index 127 means a spare buffer of at least 128 bytes, more than the 64 this device has. 0xFF
    // is the erased state of NAND.
    EXPECT_EQ(h->pDWriteSpare[127], 0xFF);
    EXPECT_EQ((void *)ZelvRTSL_NandGetHost(), (void *)ZelvRTSL_NandGetDev());
}

// Variations of the table entry: what configuration stores and writes, or that it halts.
TEST(NandConfig, EntryVariants)
{
    // EccBits 6 puts 0x94 in the low byte of both DsmCtrl registers, 7 and 8 put 0x95. ExtCtrl
    // becomes 1 in the case with EccBits 8 and a 128-byte spare. ChipSize 0x0C gives 0x0C & 7 = 4,
    // hence the same control word as 4. Without a BCH call dwAddr stays 0.
    struct Case {
        const char *what;
        UINT8 eccBits;
        UINT16 pageSize, spareSize;
        UINT8 chipSize;
        bool halts;
        UINT8 eccAfter;
        const char *bchWrites;   // FIO DsmCtrl, FioCtrl, FDMA DsmCtrl ("" when no BCH call)
        UINT32 extCtrl;          // ExtCtrl after, from 0
        UINT32 ctrl;
        UINT64 dwAddr;
    };
    const Case cases[] = {
        {"EccBits 3 is raised to 6", 3, 2112, 64, 4, false, 6, "0x80000094 0x00000054 0x80000094", 0, 0x03E00340, 0x07FC8000},
        {"EccBits 8 with a 128-byte spare", 8, 2176, 128, 4, false, 8, "0x80000095 0x00000074 0x80000095", 1, 0x03E00340, 0x07FC8000},
        {"EccBits 7 with a 64-byte spare", 7, 2112, 64, 4, false, 7, "0x80000095 0x00000074 0x80000095", 0, 0x03E00340, 0x07FC8000},
        {"EccBits 0 makes no BCH call", 0, 2112, 64, 4, false, 0, "", 0, 0x03E00340, 0},
        {"ChipSize above 7 keeps its low three bits", 6, 2112, 64, 0x0C, false, 6, "0x80000094 0x00000054 0x80000094", 0, 0x03E00340, 0x07FC8000},
        {"EccBits 8 with a 64-byte spare halts", 8, 2112, 64, 4, true, 8, "", 0, 0, 0},
        {"a 4096-byte main area halts", 6, 4224, 128, 4, true, 6, "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        FlashFixture f;
        // The four fields are set again in each pass, because the entry is global and
        // configuration may write to it, as when EccBits 3 becomes 6.
        ZelvNAND_DevInfo.EccBits = c.eccBits;
        ZelvNAND_DevInfo.PageSize = c.pageSize;
        ZelvNAND_DevInfo.SpareSize = c.spareSize;
        ZelvNAND_DevInfo.ChipSize = (ZELV_NAND_SIZE_e)c.chipSize;
        bool ran = f.configure();
        EXPECT_EQ(ran, !c.halts) << c.what << ": " << f.soc.endMessage();
        if (c.halts) {
            EXPECT_EQ(f.soc.end(), sim::RunEnd::Halt) << c.what;
            EXPECT_TRUE(f.writes(0, 0xE0001128, 0xE0001140).empty()) << c.what << ": no timing written";
            continue;
        }
        EXPECT_EQ(ZelvNAND_DevInfo.EccBits, c.eccAfter) << c.what;
        std::string bch;
        // A formatted write is a letter, a space, a 10-character address and a space, so the value
        // starts at index 13. FIO writes are gathered before FDMA writes, so the string does not
        // show the order between the two blocks.
        for (const std::string &w : f.writes(0, 0xE0001000, 0xE0001100))
            bch += (bch.empty() ? "" : " ") + w.substr(13);
        for (const std::string &w : f.writes(0, 0xE00123A0, 0xE00123A4))
            bch += " " + w.substr(13);
        EXPECT_EQ(bch, c.bchWrites) << c.what;
        EXPECT_EQ(f.soc.flash().nandReg(0x5C), c.extCtrl) << c.what;
        EXPECT_EQ(ZelvRTSL_NandGetDev()->Ctrl, c.ctrl) << c.what;
        EXPECT_EQ(ZelvRTSL_NandGetDev()->DsmDWAddr64, c.dwAddr) << c.what;
    }
}

TEST(NandConfig, ClockNotYetSetGivesZeroTimings)
{
    FlashFixture f;
    // Has to be cleared before configure(), which derives the timings from the recorded core
    // clock. Configuration still succeeds and leaves 0 in the six words from 0x28 to 0x3C.
    ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_CORE] = 0;
    ASSERT_TRUE(f.configure());
    for (UINT32 off = 0x28; off < 0x40; off += 4)
        EXPECT_EQ(f.soc.flash().nandReg(off), 0u) << off;
}

TEST(NandConfig, LongNameIsCutTo127Characters)
{
    FlashFixture f;
    // Static, because the table entry still points to it after the test returns.
    static char name[200];
    std::memset(name, 'N', 150);
    name[150] = 0;
    ZelvNAND_DevInfo.pDevName = name;
    ASSERT_TRUE(f.configure());
    EXPECT_EQ(std::strlen(ZelvRTSL_NandGetDev()->Name), 127u);
}

// Both getters return the address of NandHost in the FIO control record, so a host pointer and a
// device pointer are two views of one object. The table entry in it stays null until
// configuration.
TEST(NandConfig, HostAndDeviceShareOneAddressBeforeConfiguration)
{
    FlashFixture f;
    EXPECT_EQ((void *)ZelvRTSL_NandGetHost(), (void *)&g_ZelvRTSL_FioCtrl.NandHost);
    EXPECT_EQ((void *)ZelvRTSL_NandGetDev(), (void *)&g_ZelvRTSL_FioCtrl.NandHost);
    EXPECT_EQ(ZelvRTSL_NandGetDev()->pNandInfo, nullptr);
}
