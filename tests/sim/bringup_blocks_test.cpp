// The SoC blocks of the bring-up: UART0, clock/reset controller, GPIO groups,
// pin multiplexer, pull registers and interrupt controller banks.
#include <gtest/gtest.h>

#include "HostRun.h"
#include "Soc.h"
#include "ZelvReg.h"

namespace {

struct Fixture {
    sim::HostMemory mem;
    sim::Soc soc{mem};
};

UINT32 rd(UINT32 a) { return ZelvReg_Read32((volatile void *)(uintptr_t)a); }
void wr(UINT32 a, UINT32 v) { ZelvReg_Write32((volatile void *)(uintptr_t)a, v); }

} // namespace

TEST(BringupBlocks, EachBlockClaimsItsRegistersAndNothingBeyond)
{
    struct Case { UINT32 first, last; };
    const Case blocks[] = {
        {0xEC170000u, 0xEC170534u},   // clock/reset controller
        {0xE8005000u, 0xE80050FCu},   // UART0
        {0xE8009000u, 0xE800902Cu}, {0xE800A000u, 0xE800A02Cu}, {0xE800E000u, 0xE800E02Cu}, {0xE8010000u, 0xE801002Cu},
        {0xE8016000u, 0xE80160F0u},   // pin multiplexer
        {0xE8015080u, 0xE80150A0u},   // pull registers (the RTC words below them are not modelled)
        {0xE0003000u, 0xE0003090u}, {0xE0010000u, 0xE0010090u}, {0xE001C000u, 0xE001C090u},   // VIC banks
    };
    for (const Case &b : blocks) {
        for (UINT32 a : {b.first, b.last}) {
            Fixture f;
            EXPECT_EQ(zelvhost::run(f.soc, [&] { wr(a == 0xE8005000u ? b.last : a, 0x5A5A5A5Au); (void)rd(a); }),
                      sim::RunEnd::None) << std::hex << a << " " << f.soc.endMessage();
        }
        for (UINT32 a : {b.first - 4, b.last + 4}) {
            Fixture f;
            EXPECT_EQ(zelvhost::run(f.soc, [&] { (void)rd(a); }), sim::RunEnd::ModelError) << std::hex << a;
        }
    }
    // The rest of the clock controller's window belongs to no block.
    Fixture f;
    EXPECT_EQ(zelvhost::run(f.soc, [] { (void)rd(0xEC000000u); }), sim::RunEnd::ModelError);
}

// One rule for every block of the model: an offset inside a block's window
// where it has no register, read or written, and a write to a read-only
// register end the run as a model error that names the block and the trace
// position; the block's registers beside it are served. (Every word of a
// GPIO group's window is a register.)
TEST(BringupBlocks, EveryBlockEndsTheRunOnAnOffsetWithoutARegister)
{
    struct Case {
        const char *block;
        UINT32 reg;        // a register of the block
        UINT32 hole;       // an offset of its window without one
        UINT32 readOnly;   // a read-only register, 0: none checked
    };
    const Case cases[] = {
        {"clock/reset controller", 0xEC170000u, 0xEC170010u, 0},
        {"UART0", 0xE800500Cu, 0xE8005020u, 0xE8005014u},
        {"pin multiplexer", 0xE80160F0u, 0xE8016030u, 0},
        {"RTC/PWC pull registers", 0xE8015080u, 0xE8015090u, 0},
        {"VIC bank 1", 0xE0010044u, 0xE0010034u, 0},
        {"flash I/O controller", 0xE0001000u, 0xE0001088u, 0},
        {"NAND controller", 0xE0001120u, 0xE0001100u, 0xE0001140u},
        {"flash DMA engine", 0xE0012300u, 0xE0012000u, 0xE00123F0u},
        {"I2S", 0xE001A050u, 0xE001A000u, 0},
        {"L2 cache controller", 0xF0002100u, 0xF0002104u, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.block);
        struct Bad {
            const char *what;
            bool write;
            UINT32 addr;
            const char *text;
        };
        const Bad bad[] = {{"read of a hole", false, c.hole, "which holds no register"},
                           {"write to a hole", true, c.hole, "which holds no register"},
                           {"write to a read-only register", true, c.readOnly, "read-only register"}};
        for (const Bad &b : bad) {
            if (!b.addr)
                continue;
            SCOPED_TRACE(b.what);
            Fixture f;
            bool after = false;
            sim::RunEnd end = zelvhost::run(f.soc, [&] {
                (void)rd(c.reg);
                b.write ? wr(b.addr, 0x5A5A5A5Au) : (void)rd(b.addr);
                after = true;
            });
            EXPECT_EQ(end, sim::RunEnd::ModelError) << f.soc.endMessage();
            EXPECT_FALSE(after) << "the firmware ran on";
            const std::string &m = f.soc.endMessage();
            EXPECT_NE(m.find(c.block), std::string::npos) << m;
            EXPECT_NE(m.find(b.text), std::string::npos) << m;
            EXPECT_NE(m.find(b.write ? "(trace position 2)" : "(trace position 1)"), std::string::npos) << m;
        }
    }
}

TEST(BringupBlocks, RegisterFilesHoldWhatIsWrittenAndTraceIt)
{
    Fixture f;
    f.soc.trace().setKeep(true);
    UINT32 got = 0;
    EXPECT_EQ(zelvhost::run(f.soc, [&] { wr(0xEC170000u, 0x11003000u); got = rd(0xEC170000u); }), sim::RunEnd::None);
    EXPECT_EQ(got, 0x11003000u);
    EXPECT_EQ(f.soc.rct().get(0), 0x11003000u);
    const std::vector<sim::Access> want = {{true, 0xEC170000u, 0x11003000u}, {false, 0xEC170000u, 0x11003000u}};
    EXPECT_EQ(f.soc.trace().accesses(), want);
}

TEST(BringupBlocks, UartSendsDataBytesAndKeepsTheDivisorApart)
{
    Fixture f;
    UINT32 status = 0, low = 0;
    auto end = zelvhost::run(f.soc, [&] {
        status = rd(0xE8005014u);
        wr(0xE8005000u, 'h');
        wr(0xE800500Cu, 0x83);        // DLAB
        wr(0xE8005000u, 0x0101);      // divisor low, not a byte on the line
        wr(0xE8005004u, 0x02);
        low = rd(0xE8005000u);
        wr(0xE800500Cu, 0x03);
        wr(0xE8005000u, 0x1FF);       // only the low byte is sent
    });
    EXPECT_EQ(end, sim::RunEnd::None);
    EXPECT_EQ(status & 0x60u, 0x60u);
    EXPECT_EQ(low, 0x0101u);
    EXPECT_EQ(f.soc.uart0().divisor(), 0x0201u);
    EXPECT_EQ(f.soc.transcript(), std::string("h\xFF"));
}

TEST(BringupBlocks, UartByteWhileBusyOrStuckLine)
{
    {
        Fixture f;
        f.soc.uart0().setBusyPolls(2);
        auto end = zelvhost::run(f.soc, [] { wr(0xE8005000u, 'a'); wr(0xE8005000u, 'b'); });
        EXPECT_EQ(end, sim::RunEnd::ModelError);
        EXPECT_EQ(f.soc.transcript(), "a");
        EXPECT_NE(f.soc.endMessage().find("busy"), std::string::npos);
    }
    {
        Fixture f;
        f.soc.uart0().setTxEnabled(false);
        f.soc.setAccessBudget(500);
        auto end = zelvhost::run(f.soc, [] { while ((rd(0xE8005014u) & 0x40u) == 0) { } });
        EXPECT_EQ(end, sim::RunEnd::Budget);
    }
}
