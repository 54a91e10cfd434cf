// NAND command sequences on the register trace.
#include <gtest/gtest.h>

#include <cstring>

#include "FlashFixture.h"
#include "ZelvCSL_NAND.h"
#include "ZelvRTSL_DMA.h"

namespace {
// Offsets passed to nandReg() count from 0xE0001100 and those passed to fioReg() from 0xE0001000,
// so nandReg(0x50) is kInt and fioReg(0xA0) is kFioDsm.
constexpr UINT32 kCtrl = 0xE0001120, kCmd = 0xE0001124, kStatus = 0xE0001140, kInt = 0xE0001150,
                 kExt = 0xE000115C, kDmaAddr = 0xE0001084, kFioCtrl = 0xE0001000, kFioDsm = 0xE00010A0,
                 kFdmaDsm = 0xE00123A0;
}

// The table entry on the device decides the form of the read-ID command. With no entry, bit
// 0x00800000 goes into Ctrl; with IdCycles 5 it goes into the register at kExt and Ctrl is written
// without it. Both forms then issue command 0xA and end with the same ID.
TEST(NandCmd, ResetAndReadIdSequences)
{
    struct Case {
        const char *what;
        UINT8 idCycles;   // 0: no entry attached
        std::vector<std::string> want;
        UINT32 id;
    };
    const Case cases[] = {
        {"reset", 0, {R(kInt, 0), W(kInt, 0), R(kCmd, 0), W(kCmd, 0x2)}, 0},
        {"4-byte read ID before configuration", 0,
         {R(kCtrl, 0), W(kCtrl, 0x00800000), R(kCmd, 0), W(kCmd, 0xA)}, 0x9BF1001D},
        {"5-byte read ID", 5,
         {R(kExt, 0), W(kExt, 0x00800000), R(kCtrl, 0), W(kCtrl, 0), R(kCmd, 0), W(kCmd, 0xA)}, 0x9BF1001D},
    };
    for (const Case &c : cases) {
        FlashFixture f;
        // A copy, so that IdCycles can vary while ZelvNAND_DevInfo stays as it is. It is static
        // because the device is given a pointer to it.
        static ZELV_NAND_DEV_INFO_s entry;
        entry = ZelvNAND_DevInfo;
        entry.IdCycles = c.idCycles;
        if (c.idCycles)
            ZelvRTSL_NandGetDev()->pNandInfo = &entry;
        // The label selects the call, so rewording it in the table would run a read ID instead of
        // the reset.
        bool reset = std::strcmp(c.what, "reset") == 0;
        auto end = f.run([&] {
            if (reset)
                ZelvRTSL_NandReset();
            else
                ZelvRTSL_NandReadIDCmd(ZelvRTSL_NandGetDev());
        });
        ASSERT_EQ(end, sim::RunEnd::None) << c.what << f.soc.endMessage();
        EXPECT_EQ(f.accesses(), c.want) << c.what;
        // Splits the command from its completion. The window kInt to kInt + 4 then keeps just the
        // NAND flag, so what the FIO wait and the ID read touch elsewhere does not count.
        size_t m = f.mark();
        f.run([&] {
            ZelvRTSL_NandWaitInt();
            ZelvRTSL_FioWaitCmdInt();
            if (!reset)
                ZelvRTSL_NandReadIDResult(ZelvRTSL_NandGetDev());
        });
        EXPECT_EQ(f.accesses(m, kInt, kInt + 4), (std::vector<std::string>{R(kInt, 1), W(kInt, 0)})) << c.what;
        if (!reset) {
            EXPECT_EQ(ZelvRTSL_NandGetDev()->ID, c.id) << c.what;
        }
    }
}

// With 64 pages of 2048 bytes a block is 0x20000 bytes, so 0x60000 is the start of block 3. The
// stored control word 0x03E00340 goes out as 0x03E00540: bit 0x200 gives way to 0x400. The command
// word is the address with code 9 in its low bits, and it goes last, when address and control are
// in place.
TEST(NandCmd, EraseOfBlock3WritesDmaAddrCtrlAndCommandWithReadBacks)
{
    FlashFixture f;
    ASSERT_TRUE(f.configure());
    size_t m = f.mark();
    ASSERT_EQ(f.run([] { ZelvRTSL_NandErase(ZelvRTSL_NandGetDev(), 0, 0x60000); }), sim::RunEnd::None)
        << f.soc.endMessage();
    const std::vector<std::string> want = {
        W(kDmaAddr, 0x60000), R(kDmaAddr, 0x60000), R(kInt, 0), W(kInt, 0), R(kInt, 0),
        W(kCtrl, 0x03E00540), R(kCtrl, 0x03E00540), W(kCmd, 0x00060009),
    };
    EXPECT_EQ(f.accesses(m), want);
    UINT32 status = 0;
    f.run([&] {
        ZelvRTSL_NandWaitInt();
        ZelvRTSL_FioWaitCmdInt();
        status = ZelvRTSL_NandReadStatusResult();
    });
    EXPECT_EQ(status, 0xE0u);
    EXPECT_EQ(f.soc.flash().chip().counters().blockErases, 1u);
}

// Calls the lower-level erase directly with the stored control word. For AddrHi 5, 5 & 3 = 1 lands
// at bit 28 of Ctrl and turns 0x03E00540 into 0x13E00540.
TEST(NandCmd, EraseAddressWords)
{
    struct Case {
        UINT32 addrHi, addr;
        UINT32 dmaAddr, ctrl, cmd;
    };
    const Case cases[] = {
        {0, 0x60000, 0x60000, 0x03E00540, 0x00060009},
        {0, 0x60003, 0x60003, 0x03E00540, 0x00060009},   // low bits stay in DmaAddr, leave Command
        {5, 0x60000, 0x60000, 0x13E00540, 0x00060009},   // only bits 1-0 of AddrHi reach AddressHi
    };
    for (const Case &c : cases) {
        FlashFixture f;
        ASSERT_TRUE(f.configure());
        size_t m = f.mark();
        f.run([&] { ZelvCSL_NandErase(ZelvRTSL_NandGetDev()->Ctrl, c.addrHi, c.addr); });
        // Keeps the three registers that carry address, control and command, in written order, so
        // an interrupt clear in between does not affect the result.
        std::vector<std::string> got;
        for (const std::string &w : f.writes(m))
            if (w.find("0xE0001084") != std::string::npos || w.find("0xE0001120") != std::string::npos ||
                w.find("0xE0001124") != std::string::npos)
                got.push_back(w);
        EXPECT_EQ(got, (std::vector<std::string>{W(kDmaAddr, c.dmaAddr), W(kCtrl, c.ctrl), W(kCmd, c.cmd)}))
            << hex32(c.addrHi) << " " << hex32(c.addr);
    }
}

// Areas 0 and 1 clear bits 0x44 of FioCtrl (0x54 becomes 0x10) and do not rewrite the split-mode
// registers; areas 2 to 4 write both DsmCtrl registers again and end with 0x54. The control word
// depends on the direction alone: bit 0x200 for a read, 0x400 for a program, and in both
// 0x04000000, which an erase leaves clear.
TEST(NandCmd, PageTransferControlWordsAndBchByArea)
{
    struct Case {
        bool program;
        UINT32 area;
        UINT32 ctrl;
        bool dsmRewritten;
        UINT32 fioEccBits;   // FioCtrl & 0x7C after
    };
    const Case cases[] = {
        {false, 0, 0x07E00340, false, 0x10}, {false, 1, 0x07E00340, false, 0x10},
        {false, 2, 0x07E00340, true, 0x54},  {false, 3, 0x07E00340, true, 0x54},
        {false, 4, 0x07E00340, true, 0x54},  {true, 0, 0x07E00540, false, 0x10},
        {true, 1, 0x07E00540, false, 0x10},  {true, 2, 0x07E00540, true, 0x54},
        {true, 4, 0x07E00540, true, 0x54},
    };
    alignas(32) static UINT8 main[2048], spare[64];
    for (const Case &c : cases) {
        FlashFixture f;
        ASSERT_TRUE(f.configure());
        std::memset(main, 0x5A, sizeof main);
        std::memset(spare, 0xFF, sizeof spare);
        size_t m = f.mark();
        auto end = f.run([&] {
            if (c.program)
                programPages(7, 1, 1, main, spare, c.area);
            else
                readPages(7, 1, 1, main, spare, c.area);
        });
        ASSERT_EQ(end, sim::RunEnd::None) << f.soc.endMessage();
        std::vector<std::string> w = f.writes(m);
        // The first Ctrl write divides the trace. The BCH set-up has to precede it, so split-mode
        // writes found later do not count.
        auto ctrlAt = std::find_if(w.begin(), w.end(), [](const std::string &s) { return s.find("0xE0001120") != std::string::npos; });
        ASSERT_NE(ctrlAt, w.end());
        EXPECT_EQ(*ctrlAt, W(kCtrl, c.ctrl)) << c.area;
        std::vector<std::string> before(w.begin(), ctrlAt);
        bool dsm = std::find(before.begin(), before.end(), W(kFioDsm, 0x80000094)) != before.end() &&
                   std::find(before.begin(), before.end(), W(kFdmaDsm, 0x80000094)) != before.end();
        EXPECT_EQ(dsm, c.dsmRewritten) << c.area;
        EXPECT_EQ(f.soc.flash().fioReg(0x00) & 0x7Cu, c.fioEccBits) << c.area;
        EXPECT_EQ(f.soc.flash().fioReg(0xA0), 0x80000094u) << "split mode stays on";
        const ZELV_FLASH_TX_s &tx = g_ZelvRTSL_FioCtrl.FlashTx;
        EXPECT_EQ(tx.Cmd, c.program ? 15u : 14u);
        EXPECT_EQ(tx.Arg.Addr, pageAddr(7, 1));
        EXPECT_EQ(tx.Arg.Area, c.area);
        EXPECT_EQ((void *)tx.Arg.pNandHost, (void *)ZelvRTSL_NandGetHost());
    }
}

TEST(NandCmd, AreaAbove4HaltsAfterTheRecordIsFilled)
{
    FlashFixture f;
    ASSERT_TRUE(f.configure());
    alignas(32) static UINT8 main[2048];
    // A marker within the accepted range. It survives because the area is checked before it is
    // stored, whereas address, buffer and length are stored earlier.
    g_ZelvRTSL_FioCtrl.FlashTx.Arg.Area = 3;
    size_t m = f.mark();
    EXPECT_EQ(f.run([] { ZelvRTSL_NandRead(ZelvRTSL_NandGetHost(), 0, 0x800, main, nullptr, 2048, 0, 5); }),
              sim::RunEnd::Halt);
    const ZELV_FLASH_TX_s &tx = g_ZelvRTSL_FioCtrl.FlashTx;
    EXPECT_EQ(tx.Arg.Addr, 0x800u);
    EXPECT_EQ(tx.Arg.pMain, main);
    EXPECT_EQ(tx.Arg.MainLen, 2048u);
    EXPECT_EQ(tx.Arg.Area, 3u);
    EXPECT_TRUE(f.accesses(m).empty());
}

// The model shows command code 9 in Command for three polls and then clears it; Status is read
// once after that. The failed erase of block 3 gives 0x800000E1 where the good one above gives
// 0xE0, so bit 0 marks the failure and the top bit must come through unmasked.
TEST(NandCmd, StatusReadWaitsForTheCommandFieldAndReturnsAllBits)
{
    FlashFixture f;
    sim::NandConfig cfg;
    cfg.faults.eraseFails.push_back({3, 0});
    f.chip(cfg);
    ASSERT_TRUE(f.configure());
    f.soc.flash().setBusyPolls(3);
    UINT32 status = 0;
    f.run([] { ZelvRTSL_NandErase(ZelvRTSL_NandGetDev(), 0, 0x60000); });
    size_t m = f.mark();
    ASSERT_EQ(f.run([&] { status = ZelvRTSL_NandReadStatusResult(); }), sim::RunEnd::None);
    const std::vector<std::string> want = {R(kCmd, 0x00060009), R(kCmd, 0x00060009), R(kCmd, 0x00060009),
                                           R(kCmd, 0x00060000), R(kStatus, 0x800000E1)};
    EXPECT_EQ(f.accesses(m), want);
    EXPECT_EQ(status, 0x800000E1u);
}

TEST(NandCmd, WaitIntReturnsAtOnceWhenTheFlagIsSetAndLeavesItClear)
{
    FlashFixture f;
    f.run([] { ZelvRTSL_NandReset(); });
    size_t m = f.mark();
    f.run([] { ZelvRTSL_NandWaitInt(); });
    EXPECT_EQ(f.accesses(m), (std::vector<std::string>{R(kInt, 1), W(kInt, 0)}));
    EXPECT_EQ(f.soc.flash().nandReg(0x50), 0u);
}

TEST(NandCmd, WaitWithNothingInFlightEndsTheRunInsteadOfHanging)
{
    FlashFixture f;
    // The model ends a wait that cannot be met, and its message names what was awaited. The second
    // wait gets its own system because the first run is already over.
    EXPECT_EQ(f.run([] { ZelvRTSL_NandWaitInt(); }), sim::RunEnd::ModelError);
    EXPECT_NE(f.soc.endMessage().find("command-done"), std::string::npos) << f.soc.endMessage();
    FlashFixture g;
    EXPECT_EQ(g.run([] { ZelvRTSL_FDmaWaitInt(); }), sim::RunEnd::ModelError);
    EXPECT_NE(g.soc.endMessage().find("channel 0"), std::string::npos) << g.soc.endMessage();
}

// A page transfer or driver initialisation before configuration has no table
// entry to read: the driver stops there instead of reading through NULL.
TEST(NandCmd, TransferOrInitBeforeConfigurationHalts)
{
    alignas(32) static UINT8 main[2048];
    {
        FlashFixture f;
        // Area 2 is in the accepted range, so this halt comes from the missing table entry and not
        // from the area check.
        EXPECT_EQ(f.run([] { ZelvRTSL_NandRead(ZelvRTSL_NandGetHost(), 0, 0, main, nullptr, 2048, 0, 2); }),
                  sim::RunEnd::Halt);
        EXPECT_TRUE(f.accesses().empty());
    }
    {
        FlashFixture f;
        EXPECT_EQ(f.run([] { ZelvRTSL_NandInit(ZelvRTSL_NandGetHost(), ZelvRTSL_NandGetDev()); }), sim::RunEnd::Halt);
    }
    {
        FlashFixture f;
        EXPECT_EQ(f.run([] { ZelvRTSL_NandRead(nullptr, 0, 0, main, nullptr, 2048, 0, 2); }), sim::RunEnd::Halt);
    }
    {
        FlashFixture f;
        EXPECT_EQ(f.run([] { ZelvRTSL_NandErase(nullptr, 0, 0); }), sim::RunEnd::Halt);
    }
}
