/*
 * Runs short pieces of register code against a simulated chip and checks how the bus treats them.
 * Each lambda runs inside zelvhost::run, which returns the reason the run ended; the trace and the
 * end message are then read from the same Soc. A new Fixture per run keeps one run's trace, budget
 * and message out of the next.
 */
#include <gtest/gtest.h>

#include "HostRun.h"
#include "Soc.h"
#include "ZelvCpu.h"
#include "ZelvReg.h"

namespace {

struct Fixture {
    // Declared before soc because members are built in this order and soc is constructed from mem;
    // on destruction soc goes first.
    sim::HostMemory mem;
    sim::Soc soc{mem};
};

} // namespace

TEST(Bus, AccessesReachTheBlockInProgramOrderAndAreTraced)
{
    Fixture f;
    f.soc.trace().setKeep(true);
    UINT32 got = 0;
    auto end = zelvhost::run(f.soc, [&] {
        volatile UINT32 *reg = (volatile UINT32 *)0xEC170100u;
        ZelvReg_Write32(reg, 0x03030503u);
        got = ZelvReg_Read32(reg);
        // reg counts in 32-bit words, so reg + 1 is 4 bytes on, the 0xEC170104 in the expected
        // trace.
        ZelvReg_Write32(reg + 1, 7);
    });
    EXPECT_EQ(end, sim::RunEnd::None);
    EXPECT_EQ(got, 0x03030503u);
    const std::vector<sim::Access> want = {
        {true, 0xEC170100u, 0x03030503u}, {false, 0xEC170100u, 0x03030503u}, {true, 0xEC170104u, 7}};
    EXPECT_EQ(f.soc.trace().accesses(), want);
    EXPECT_EQ(sim::formatAccess(want[0]), "W 0xEC170100 0x03030503");
    EXPECT_EQ(sim::formatAccess({false, 0xE0001140u, 0xE0}), "R 0xE0001140 0x000000E0");
}

TEST(Bus, UnclaimedOrUnalignedAccessEndsTheRunWithTheAddress)
{
    struct Case { UINT32 addr; bool write; const char *text; };
    const Case cases[] = {
        {0xEF000000u, false, "0xEF000000"},   // a window with no block
        {0xD0000000u, true, "0xD0000000"},    // outside every window
        {0xEC170102u, false, "unaligned"},
    };
    for (const Case &c : cases) {
        Fixture f;
        bool after = false;
        auto end = zelvhost::run(f.soc, [&] {
            if (c.write)
                ZelvReg_Write32((volatile void *)(uintptr_t)c.addr, 1);
            else
                (void)ZelvReg_Read32((volatile void *)(uintptr_t)c.addr);
            after = true;   // never reached
        });
        EXPECT_EQ(end, sim::RunEnd::ModelError) << c.text;
        EXPECT_FALSE(after);
        EXPECT_NE(f.soc.endMessage().find(c.text), std::string::npos) << f.soc.endMessage();
    }
}

TEST(Bus, EndsOfRun)
{
    {
        Fixture f;
        EXPECT_EQ(zelvhost::run(f.soc, [] { ZelvCpu_JumpTo(0); }), sim::RunEnd::JumpToZero);
    }
    {
        Fixture f;
        EXPECT_EQ(zelvhost::run(f.soc, [] { ZELV_HALT(); }), sim::RunEnd::Halt);
        // The message names the source file holding ZELV_HALT, so renaming this file breaks the
        // check.
        EXPECT_NE(f.soc.endMessage().find("bus_test.cpp"), std::string::npos);
    }
    {
        Fixture f;
        // The loop below has no exit of its own; only the budget of 1000 accesses lets run return.
        f.soc.setAccessBudget(1000);
        EXPECT_EQ(zelvhost::run(f.soc, [] { for (;;) (void)ZelvReg_Read32((volatile void *)0xEC170000u); }),
                  sim::RunEnd::Budget);
    }
}

TEST(Bus, TraceFileHasOneAccessPerLine)
{
    Fixture f;
    std::string path = ::testing::TempDir() + "/trace.txt";
    ASSERT_TRUE(f.soc.trace().openFile(path));
    zelvhost::run(f.soc, [] {
        ZelvReg_Write32((volatile void *)0xEC170024u, 0xAB);
        (void)ZelvReg_Read32((volatile void *)0xEC170024u);
    });
    // Closed first so that the whole trace is written before a second handle reads it.
    f.soc.trace().closeFile();
    FILE *fp = fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    char buf[256] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, fp);
    fclose(fp);
    EXPECT_EQ(std::string(buf, n), "W 0xEC170024 0x000000AB\nR 0xEC170024 0x000000AB\n");
}
