// Split DMA set-up: descriptors, scratch substitution, cache maintenance and
// the order of the register writes that start a page transfer.
#include <gtest/gtest.h>

#include <cstring>

#include "FlashFixture.h"
#include "ZelvCSL_DMA.h"
#include "ZelvCSL_FIO.h"
#include "ZelvCpu.h"
#include "ZelvRTSL_DMA.h"

namespace {

// Overlay for the six words the engine fetches, so the field order has to match the layout in
// memory. status holds an address, not a value: the engine stores its report word there.
struct Desc {
    UINT32 src, dest, next, status, size, ctrl;
};

Desc descAt(UINT32 busAddr)
{
    Desc d;
    std::memcpy(&d, (const void *)(uintptr_t)busAddr, sizeof d);
    return d;
}

// Both helpers move between pointers and 32-bit bus addresses, which works only while the buffers
// lie below 4 GiB; a higher host address would be cut short.
UINT32 addrOf(const void *p) { return (UINT32)(uintptr_t)p; }

// Aligning to 32 bytes puts each buffer at the start of a cache line. The expected maintenance
// list steps by 32 from the buffer address and would not match otherwise.
alignas(32) UINT8 g_main[4096];
alignas(32) UINT8 g_spare[128];

} // namespace

TEST(FioDma, SplitTransferStartsAndDescriptors)
{
    struct Case {
        const char *what;
        bool program;
        UINT32 mainLen, spareLen;
        UINT32 dmaCtrl;
        bool mainFromBounce, spareFromBounce;
        UINT32 descMain, descSpare;
    };
    // A side without a buffer gets its size from the other side. A 2048-byte main needs 64 spare
    // bytes, so the count is 0x840; 128 spare bytes mean two pages, so main becomes 4096 and the
    // count 0x1080.
    const Case cases[] = {
        {"one-page ECC read, no spare buffer", false, 2048, 0, 0x86800840, false, true, 2048, 64},
        {"one-page program, no spare buffer", true, 2048, 0, 0xC6C00840, false, true, 2048, 64},
        {"spare-only read of two pages", false, 0, 128, 0x86801080, true, false, 4096, 128},
        {"spare-only program of two pages", true, 0, 128, 0xC6C01080, true, false, 4096, 128},
        {"main and spare read", false, 2048, 64, 0x86800840, false, false, 2048, 64},
    };
    UINT8 *bounce = (UINT8 *)ZelvRTSL_FioGetNandBuf();
    for (const Case &c : cases) {
        FlashFixture f;
        ASSERT_TRUE(f.configure());
        // Zero filling lets the later 0xFF checks prove that the driver filled the scratch area
        // itself.
        std::memset(bounce, 0x00, ZELV_FIO_NAND_BUF_SIZE);
        std::memset(g_main, 0xA5, sizeof g_main);
        std::memset(g_spare, 0xFF, sizeof g_spare);
        f.soc.cpu().keepCacheOps = true;
        f.soc.flash().setKeepLog(true);
        size_t m = f.mark();
        UINT32 area = c.mainLen ? 2 : 3;
        auto end = f.run([&] {
            if (c.program)
                ZelvRTSL_NandProgram(ZelvRTSL_NandGetHost(), 0, pageAddr(4, 0), c.mainLen ? g_main : nullptr,
                                     c.spareLen ? g_spare : nullptr, c.mainLen, c.spareLen, area);
            else
                ZelvRTSL_NandRead(ZelvRTSL_NandGetHost(), 0, pageAddr(4, 0), c.mainLen ? g_main : nullptr,
                                  c.spareLen ? g_spare : nullptr, c.mainLen, c.spareLen, area);
        });
        ASSERT_EQ(end, sim::RunEnd::None) << c.what << ": " << f.soc.endMessage();

        // The flash DMA engine first, then the FIO address and control word.
        std::vector<std::string> w;
        for (const std::string &s : f.writes(m))
            if (s.find("0xE0012") != std::string::npos || s.find("0xE0001084") != std::string::npos ||
                s.find("0xE0001080") != std::string::npos)
                w.push_back(s);
        ASSERT_EQ(w.size(), 8u) << c.what;   // DsmCtrl, then the seven start writes
        // The driver chooses where its descriptors live, so their addresses are read back from the
        // engine and then used in the expected list and to find the descriptors in memory.
        UINT32 mainDesc = f.soc.flash().fdmaReg(0x380), spareDesc = f.soc.flash().fdmaReg(0x280);
        const std::vector<std::string> start = {W(0xE001230C, 0), W(0xE001220C, 0), W(0xE0012380, mainDesc),
                                                W(0xE0012280, spareDesc), W(0xE0012300, 0xC0000000),
                                                W(0xE0001084, pageAddr(4, 0)), W(0xE0001080, c.dmaCtrl)};
        // The engine must be armed before the FIO control word goes out, because that word starts
        // the transfer. The first of the eight writes, DsmCtrl, is left out of the comparison.
        EXPECT_EQ(std::vector<std::string>(w.begin() + 1, w.end()), start) << c.what;

        UINT8 *mainSide = c.mainFromBounce ? bounce : g_main;
        // The scratch buffer has two parts: main data at its start and spare data at offset
        // 0x20000.
        UINT8 *spareSide = c.spareFromBounce ? bounce + 0x20000 : g_spare;
        Desc md = descAt(mainDesc), sd = descAt(spareDesc);
        // Both descriptors use the same fixed FIO window, as the source for a read and the
        // destination for a program; only the memory side differs.
        UINT32 window = 0xE0000000u;
        EXPECT_EQ(md.src, c.program ? addrOf(mainSide) : window) << c.what;
        EXPECT_EQ(md.dest, c.program ? window : addrOf(mainSide)) << c.what;
        EXPECT_EQ(sd.src, c.program ? addrOf(spareSide) : window) << c.what;
        EXPECT_EQ(sd.dest, c.program ? window : addrOf(spareSide)) << c.what;
        EXPECT_EQ(md.next, 0u);
        EXPECT_EQ(sd.next, 0u);
        EXPECT_NE(md.status, 0u);
        EXPECT_NE(sd.status, md.status);
        EXPECT_EQ(md.size, c.descMain) << c.what;
        EXPECT_EQ(sd.size, c.descSpare) << c.what;
        EXPECT_EQ(md.ctrl, c.program ? 0x017E0007u : 0x01B60007u) << c.what;
        EXPECT_EQ(sd.ctrl, 0u) << c.what;
        // The engine wrote the report words.
        EXPECT_NE(*(const UINT32 *)(uintptr_t)md.status, 0u);

        // A substituted program side goes out as 0xFF; a substituted read side is only a target.
        if (c.program && c.spareFromBounce) {
            for (UINT32 i = 0; i < 64; ++i)
                ASSERT_EQ(bounce[0x20000 + i], 0xFF) << c.what << " byte " << i;
        }
        if (c.program && c.mainFromBounce) {
            for (UINT32 i = 0; i < 4096; ++i)
                ASSERT_EQ(bounce[i], 0xFF) << c.what << " byte " << i;
        }

        // Cache maintenance before the start: both data sides (flush for a read, clean for a program), then both descriptors.
        ASSERT_EQ(f.soc.flash().transfers().size(), 1u);
        const auto &ops = f.soc.cpu().cacheOps;
        std::vector<sim::CacheOp> want;
        // A program needs its data written back to memory before the engine reads it. For a read
        // the lines are also dropped, so that no dirty line can later overwrite what the engine
        // stored.
        int dataOp = c.program ? ZELV_DCACHE_CLEAN_MVA : ZELV_DCACHE_FLUSH_MVA;
        for (UINT32 a = 0; a < c.descMain; a += 32)
            want.push_back({dataOp, addrOf(mainSide) + a});
        for (UINT32 a = 0; a < c.descSpare; a += 32)
            want.push_back({dataOp, addrOf(spareSide) + a});
        // The engine fetches descriptors from memory, so they are cleaned as well, after the data.
        // A one-page case adds up to 64 + 2 + 2 = 68 operations.
        want.push_back({ZELV_DCACHE_CLEAN_MVA, mainDesc});
        want.push_back({ZELV_DCACHE_CLEAN_MVA, spareDesc});
        ASSERT_EQ(ops.size(), want.size()) << c.what;
        for (size_t i = 0; i < ops.size(); ++i) {
            EXPECT_EQ(ops[i].op, want[i].op) << c.what << " op " << i;
            EXPECT_EQ(ops[i].operand, want[i].operand) << c.what << " op " << i;
        }
        EXPECT_EQ(f.soc.flash().transfers()[0].cacheOpIndex, want.size()) << "all maintenance precedes the start";
    }
}

// Both pointers are valid here. The zero lengths alone mark the sides as absent, and with neither
// side there is no size to derive.
TEST(FioDma, TransferWithNeitherSideHalts)
{
    FlashFixture f;
    ASSERT_TRUE(f.configure());
    EXPECT_EQ(f.run([] { ZelvRTSL_NandRead(ZelvRTSL_NandGetHost(), 0, 0, g_main, g_spare, 0, 0, 2); }),
              sim::RunEnd::Halt);
}

TEST(FioDma, FioControlWordBurstSizeAndDirection)
{
    struct Case {
        UINT32 readMem, mainLen, spareLen, word;
    };
    // Up to 16 bytes in total use the small burst, and 17 switches to the large one. The program
    // word differs from the first row in bits 30 and 22. In the last row 0x400000 + 0x840 reaches
    // bit 22, so without the cut to 22 bits the count would spill into that direction bit.
    const Case cases[] = {
        {0, 8, 8, 0x81800010},     // 16 bytes: small burst
        {0, 16, 1, 0x86800011},    // 17 bytes: 512-byte bursts
        {1, 0, 16, 0xC1C00010},    // program: 8-byte bus words, reads memory
        {0, 0x400000, 0x840, 0x86800840},   // the count keeps 22 bits
    };
    for (const Case &c : cases) {
        FlashFixture f;
        size_t m = f.mark();
        // Without a started flash DMA the model refuses the transfer; the words are what count here.
        EXPECT_EQ(f.run([&] { ZelvCSL_FioDmaDsmSetup(c.readMem, 0x800, c.mainLen, c.spareLen); }),
                  sim::RunEnd::ModelError);
        EXPECT_NE(f.soc.endMessage().find("flash DMA engine"), std::string::npos) << f.soc.endMessage();
        EXPECT_EQ(f.writes(m), (std::vector<std::string>{W(0xE0001084, 0x800), W(0xE0001080, c.word)}))
            << hex32(c.word);
    }
}

TEST(FioDma, ModelRefusesATransferWhoseCountDoesNotMatchTheDescriptors)
{
    FlashFixture f;
    ASSERT_TRUE(f.configure());
    auto end = f.run([] {
        // A correct read set-up, then the FIO word restarted with a wrong byte count.
        ZelvRTSL_NandRead(ZelvRTSL_NandGetHost(), 0, 0, g_main, g_spare, 2048, 64, 4);
        // Let the valid transfer finish first, so that the second start is refused for its count
        // and not because the engine is still busy.
        ZelvRTSL_FDmaWaitInt();
        ZelvCSL_FDmaDescReqDsm((ZELV_DMA_DESC_s *)(uintptr_t)ZelvReg_Read32((void *)0xE0012380u),
                               (ZELV_DMA_DESC_s *)(uintptr_t)ZelvReg_Read32((void *)0xE0012280u));
        // The reused descriptors cover 2048 + 64 = 2112 bytes, but this start announces only 2048
        // + 0.
        ZelvCSL_FioDmaDsmSetup(0, 0, 2048, 0);
    });
    EXPECT_EQ(end, sim::RunEnd::ModelError);
    EXPECT_NE(f.soc.endMessage().find("byte count 2048"), std::string::npos) << f.soc.endMessage();
    EXPECT_NE(f.soc.endMessage().find("trace position"), std::string::npos);
}
