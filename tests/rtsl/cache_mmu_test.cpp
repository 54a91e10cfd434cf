// Data-cache maintenance over L1 and the L2 controller, and the address map.
#include <gtest/gtest.h>

#include "FlashFixture.h"
#include "ZelvCpu.h"
#include "ZelvRTSL_Cache.h"
#include "ZelvRTSL_MMU.h"

namespace {

// These three are shared by the callbacks and every cache test. g_refuse is what countingEnter
// hands back: 0 grants the critical section, and the refusal test sets 1 to deny it. The fixture
// constructor zeroes all three, so counts do not carry over between loop cases.
int g_enters, g_exits, g_refuse;
int countingEnter(UINT32 *)
{
    ++g_enters;
    return g_refuse;
}
int countingExit(UINT32)
{
    ++g_exits;
    return 0;
}

// The member initialisers copy the driver's callbacks and user map before the constructor body
// replaces them, and the destructor puts them back. A test may therefore change ZelvMmuUserCtrl
// freely, but only while a CacheFixture is alive.
struct CacheFixture : FlashFixture {
    ZELV_CACHE_ENTER_CS_f savedEnter = _ZelvRTSL_CacheEnterCriticalSectionCallBack;
    ZELV_CACHE_EXIT_CS_f savedExit = _ZelvRTSL_CacheExitCriticalSectionCallBack;
    ZELV_MMU_USER_CTRL_s savedUser = ZelvMmuUserCtrl;
    CacheFixture()
    {
        soc.cpu().keepCacheOps = true;
        g_enters = g_exits = g_refuse = 0;
        _ZelvRTSL_CacheEnterCriticalSectionCallBack = countingEnter;
        _ZelvRTSL_CacheExitCriticalSectionCallBack = countingExit;
    }
    ~CacheFixture()
    {
        _ZelvRTSL_CacheEnterCriticalSectionCallBack = savedEnter;
        _ZelvRTSL_CacheExitCriticalSectionCallBack = savedExit;
        ZelvMmuUserCtrl = savedUser;
    }
    // L1 operations of one kind, by operand.
    std::vector<UINT32> l1(int op)
    {
        std::vector<UINT32> v;
        for (const sim::CacheOp &o : soc.cpu().cacheOps)
            if (o.op == op)
                v.push_back(o.operand);
        return v;
    }
};

// A user map window that makes DRAM-like addresses outer-cacheable (TEX 5).
ZELV_MMU_MAP_INFO_s g_userMap[1] = {{0x10000000u, 0x20000000u, 0x00100000u, {0x5000u}}};

} // namespace

// A zero size has to return before three separate things: the line loop, the barrier and the read
// of the L2 Control register. Each gets its own check because the range functions could skip one
// and still do another.
TEST(Cache, SizeZeroDoesNothing)
{
    CacheFixture f;
    f.run([] {
        ZelvRTSL_CacheInvalidateDataCacheRange((void *)0x10000000, 0);
        ZelvRTSL_CacheCleanDataCacheRange((void *)0x10000000, 0);
        ZelvRTSL_CacheFlushDataCacheRange((void *)0x10000000, 0);
    });
    EXPECT_TRUE(f.soc.cpu().cacheOps.empty());
    EXPECT_EQ(f.soc.cpu().dsbCount, 0u);
    EXPECT_TRUE(f.accesses().empty());
}

TEST(Cache, L2InactiveRangeIsOneLevel1LoopOverWholeLines)
{
    struct Case {
        int op;
        void (*fn)(void *, UINT32);
    };
    const Case cases[] = {{ZELV_DCACHE_INV_MVA, ZelvRTSL_CacheInvalidateDataCacheRange},
                          {ZELV_DCACHE_CLEAN_MVA, ZelvRTSL_CacheCleanDataCacheRange},
                          {ZELV_DCACHE_FLUSH_MVA, ZelvRTSL_CacheFlushDataCacheRange}};
    for (const Case &c : cases) {
        CacheFixture f;
        f.run([&] { c.fn((void *)0x10000FE8, 2048); });   // 8 past a line, crossing a page
        std::vector<UINT32> ops = f.l1(c.op);
        // The last byte of the range is 0x100017E7, so the lines run from 0x10000FE0 to
        // 0x100017E0: 0x800 / 32 + 1 = 65. That is one more than 2048 / 32, because the start is
        // not line-aligned.
        ASSERT_EQ(ops.size(), 65u) << c.op;
        EXPECT_EQ(ops.front(), 0x10000FE0u);
        EXPECT_EQ(ops.back(), 0x100017E0u);
        // The total equals the count for this one kind, so no L1 operation of another kind was
        // mixed in.
        EXPECT_EQ(f.soc.cpu().cacheOps.size(), 65u);
        // One barrier for the whole range shows that it is not split at the page boundary
        // 0x10001000 while L2 is off.
        EXPECT_EQ(f.soc.cpu().dsbCount, 1u);
        EXPECT_EQ(f.accesses(), (std::vector<std::string>{R(0xF0002100, 0)})) << "Control read once, no L2 work";
        EXPECT_EQ(g_enters, 0);
    }
}

TEST(Cache, L2ActiveRangeGoesPageByPageWithoutL2WorkInThisAddressMap)
{
    struct Case {
        UINT32 start, size;
        UINT64 pieces;
    };
    const Case cases[] = {
        {0x10000100, 0x100, 1},    // inside one page
        {0x10000F00, 0x200, 2},    // crosses a page boundary
        {0x10000F00, 0x100, 1},    // ends on the page's last byte
        {0x10000000, 0x3001, 4},
    };
    for (const Case &c : cases) {
        CacheFixture f;
        f.soc.l2c().setControl(1);
        f.soc.cpu().sctlr |= 0x5;   // MMU and data cache on: still nothing cacheable in the built-in map
        f.run([&] { ZelvRTSL_CacheCleanDataCacheRange((void *)(uintptr_t)c.start, c.size); });
        // With L2 on, the range is cut at 4 KiB boundaries and each piece ends in its own barrier.
        // For 0x10000000 + 0x3001 the last byte is 0x10003000, in a fourth page, so four barriers
        // are expected.
        EXPECT_EQ(f.soc.cpu().dsbCount, c.pieces) << hex32(c.start) << "+" << c.size;
        // Last line index minus first line index plus one. For the 0x3001 case this is 0x3000 / 32
        // + 1 = 385. Page boundaries are also line boundaries, so cutting the range must not
        // repeat or drop a line.
        EXPECT_EQ(f.l1(ZELV_DCACHE_CLEAN_MVA).size(), (c.start + c.size - 1) / 32 - c.start / 32 + 1);
        EXPECT_TRUE(f.soc.l2c().ops().empty());
    }
}

TEST(Cache, L2LineOperationsInChunksOf16LinesForACacheableWindow)
{
    struct Case {
        int kind;   // 0 invalidate, 1 clean, 2 flush
        UINT32 reg;
    };
    const Case cases[] = {{0, 0x770}, {1, 0x7B0}, {2, 0x7F0}};
    for (const Case &c : cases) {
        CacheFixture f;
        f.soc.l2c().setControl(1);
        f.soc.cpu().sctlr |= 0x5;
        // The window moves virtual 0x10000000 to physical 0x20000000. The two differ on purpose,
        // so an L2 operation given the virtual address would show up in the value check below.
        ZelvMmuUserCtrl.pMemMapInfo = g_userMap;
        ZelvMmuUserCtrl.MemMapNumRegion = 1;
        f.run([&] {
            void *p = (void *)0x10000400;
            if (c.kind == 0)
                ZelvRTSL_CacheInvalidateDataCacheRange(p, 1024);
            else if (c.kind == 1)
                ZelvRTSL_CacheCleanDataCacheRange(p, 1024);
            else
                ZelvRTSL_CacheFlushDataCacheRange(p, 1024);
        });
        const auto &ops = f.soc.l2c().ops();
        // 1024 / 32 gives 32 line operations, sent as two chunks of 16, plus one sync write at the
        // end.
        ASSERT_EQ(ops.size(), 33u) << c.kind;
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(ops[i].reg, c.reg);
            EXPECT_EQ(ops[i].value, 0x20000400u + 32u * i) << "physical line addresses";
        }
        EXPECT_EQ(ops[32].reg, 0x730u);
        EXPECT_EQ(ops[32].value, 1u);
        // enter, (chunk, exit, enter) twice, sync, exit
        EXPECT_EQ(g_enters, 3);
        EXPECT_EQ(g_exits, 3);
        // With L2 active a flush needs two L1 passes over the same 32 lines, a clean and then a
        // combined flush count, with two barriers, where the L2-off case needs a single pass. Only
        // the counts are compared here, not how the L1 passes interleave with the L2 writes.
        if (c.kind == 2) {
            EXPECT_EQ(f.l1(ZELV_DCACHE_CLEAN_MVA).size(), 32u);
            EXPECT_EQ(f.l1(ZELV_DCACHE_FLUSH_MVA).size(), 32u);
            EXPECT_EQ(f.soc.cpu().dsbCount, 2u);
        }
    }
}

TEST(Cache, RefusedCriticalSectionSkipsOnlyTheL2Work)
{
    CacheFixture f;
    f.soc.l2c().setControl(1);
    f.soc.cpu().sctlr |= 0x5;
    ZelvMmuUserCtrl.pMemMapInfo = g_userMap;
    ZelvMmuUserCtrl.MemMapNumRegion = 1;
    // This must come after the fixture is built, since its constructor resets g_refuse to 0.
    g_refuse = 1;
    f.run([] { ZelvRTSL_CacheInvalidateDataCacheRange((void *)0x10000000, 64); });
    EXPECT_TRUE(f.soc.l2c().ops().empty());
    // A section that was never granted must not be released, so the exit callback stays uncalled.
    // The L1 side does not depend on the section and still covers 64 / 32 = 2 lines.
    EXPECT_EQ(g_exits, 0);
    EXPECT_EQ(f.l1(ZELV_DCACHE_INV_MVA).size(), 2u);
}

TEST(Cache, WholeDataCacheInvalidate)
{
    for (UINT32 control : {0u, 1u}) {
        CacheFixture f;
        f.soc.l2c().setControl(control);
        f.soc.l2c().setBusyPolls(2);
        f.run([] { ZelvRTSL_CacheInvalidateEntireDataCache(); });
        std::vector<UINT32> sw = f.l1(ZELV_DCACHE_INV_SETWAY);
        // 4 ways of 256 sets. The set counts up fastest, and the way sits in bits 31-30, so entry
        // 256 is way 1, set 0 = 0x40000000 and entry 1023 is way 3, set 255 = 0xC0001FE0.
        ASSERT_EQ(sw.size(), 1024u);
        EXPECT_EQ(sw[0], 0u);
        EXPECT_EQ(sw[1], 0x20u);
        EXPECT_EQ(sw[255], 0x1FE0u);   // set in bits 12-5
        EXPECT_EQ(sw[256], 0x40000000u);
        EXPECT_EQ(sw[1023], 0xC0001FE0u);
        EXPECT_EQ(f.soc.cpu().dsbCount, 1u);
        if (control == 0) {
            EXPECT_EQ(f.accesses(), (std::vector<std::string>{R(0xF0002100, 0)}));
        } else {
            // The way invalidate is started by writing 0xFFFF and then polled until it reads 0.
            // Two busy polls give two reads of 0xFFFF and a third of 0, and only then may the sync
            // write follow.
            const std::vector<std::string> want = {R(0xF0002100, 1),      W(0xF000277C, 0xFFFF),
                                                   R(0xF000277C, 0xFFFF), R(0xF000277C, 0xFFFF),
                                                   R(0xF000277C, 0),      W(0xF0002730, 1)};
            EXPECT_EQ(f.accesses(), want);
        }
    }
}

TEST(Mmu, VirtToPhys)
{
    // The first three rows share one offset, 0xEF000000 - 0xDFFE0000 = 0x0F020000. They test the
    // start of a 0x20000-byte stretch, its last byte and the byte right after it. The other three
    // addresses come back unchanged.
    const UINT32 cases[][2] = {
        {0xEF000000, 0xDFFE0000}, {0xEF01FFFF, 0xDFFFFFFF}, {0xEF020000, 0xE0000000},
        {0x00100000, 0x00100000}, {0xE0000000, 0xE0000000}, {0xE0001000, 0xE0001000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZelvRTSL_MmuVirtToPhys(c[0]), c[1]) << hex32(c[0]);
}

TEST(Mmu, IsL2Cacheable)
{
    struct Case {
        UINT32 sctlrBits;
        UINT32 attr;      // of a user entry at 0x10000000 (0: no user map)
        UINT32 addr;
        int want;
    };
    // The result is 0 for cacheable and -1 for not, so it cannot be used as a boolean. TEX is bits
    // 14-12 of the attribute and Cached is bit 3. When TEX has its top bit set, its low two bits
    // give the outer policy: 5 is cacheable, while 4 is not even with Cached set. With TEX 0,
    // Cached decides.
    const Case cases[] = {
        {0x1, 0x5000, 0x10000000, -1},   // data cache off
        {0x4, 0x5000, 0x10000000, -1},   // MMU off
        {0x5, 0, 0xE0001000, -1},        // built-in window, not cacheable
        {0x5, 0x5000, 0x10000000, 0},    // TEX 5
        {0x5, 0x4008, 0x10000000, -1},   // TEX 4 and Cached
        {0x5, 0x0008, 0x10000000, 0},    // TEX 0 and Cached
        {0x5, 0x5000, 0x10100000, -1},   // VirtAddr + Size is outside
    };
    for (const Case &c : cases) {
        CacheFixture f;
        // Static storage keeps the table valid for as long as ZelvMmuUserCtrl points at it; each
        // case refills the single entry.
        static ZELV_MMU_MAP_INFO_s entry[1];
        entry[0] = {0x10000000u, 0x10000000u, 0x00100000u, {c.attr}};
        if (c.attr) {
            ZelvMmuUserCtrl.pMemMapInfo = entry;
            ZelvMmuUserCtrl.MemMapNumRegion = 1;
        }
        // Both enable bits are cleared before the case's bits go in, so the rows with MMU or data
        // cache off do not depend on the starting value.
        f.soc.cpu().sctlr = (f.soc.cpu().sctlr & ~0x5u) | c.sctlrBits;
        // 99 is neither possible result, so a run that stops before the call cannot pass.
        int got = 99;
        f.run([&] { got = ZelvRTSL_MmuIsL2Cacheable(c.addr); });
        EXPECT_EQ(got, c.want) << hex32(c.attr) << " " << hex32(c.addr);
    }
}
