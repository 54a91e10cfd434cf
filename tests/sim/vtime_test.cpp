// Modeled time: NAND array and bus times, the UART line, CPU cycles at the
// Cortex clock, and polls that wait for a block instead of counting.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "FlashFixture.h"
#include "ZelvRTSL_DMA.h"
#include "ZelvReg.h"

namespace {

alignas(32) UINT8 g_main[2048], g_spare[64];

constexpr uint32_t kCoreCtrl = 0x000, kCortexCtrl = 0x264, kUartDivider = 0x38;
constexpr uint32_t kNandInt = 0xE0001150u, kFdmaIrq = 0xE00123F0u;

// PLL control words: IntProg in bits 30-24, Sout in bits 19-16.
uint32_t pllCtrl(uint32_t intProg, uint32_t sout = 0) { return intProg << 24 | sout << 16; }

double psOf(double cycles, double hz) { return cycles * 1e12 / hz; }

// The board's clocks as start-up leaves them: core PLL 432 MHz (core clock
// 216 MHz), Cortex 504 MHz.
void boardClocks(sim::Soc &soc)
{
    soc.rct().set(kCoreCtrl, pllCtrl(17));
    soc.rct().set(kCortexCtrl, pllCtrl(20));
}

size_t readsOf(const FlashFixture &f, size_t from, uint32_t addr)
{
    size_t n = 0;
    const auto &log = const_cast<FlashFixture &>(f).soc.trace().accesses();
    for (size_t i = from; i < log.size(); ++i)
        n += !log[i].write && log[i].addr == addr;
    return n;
}

uint64_t causeSum(sim::Clock &c)
{
    uint64_t s = 0;
    for (int i = 0; i < sim::kTimeCauses; ++i)
        s += c.spent(static_cast<sim::TimeCause>(i));
    return s;
}

struct FlashOp {
    const char *name;
    uint32_t arrayNs;
    uint32_t dataBytes;        // on the bus
    uint32_t flagAddr;         // the done flag the driver polls first
    std::function<void()> start, wait;
};

std::vector<FlashOp> flashOps()
{
    ZELV_NAND_HOST_s *h = ZelvRTSL_NandGetHost();
    return {
        {"erase", 2000000, 0, kNandInt, [] { ZelvRTSL_NandErase(ZelvRTSL_NandGetDev(), 0, pageAddr(5, 0)); },
         [] {
             ZelvRTSL_NandWaitInt();
             ZelvRTSL_FioWaitCmdInt();
             (void)ZelvRTSL_NandReadStatusResult();
         }},
        {"program", 200000, 2112, kNandInt,
         [h] { ZelvRTSL_NandProgram(h, 0, pageAddr(5, 1), g_main, g_spare, 2048, 64, NAND_AREA_MAIN_SPARE_ECC); },
         [] {
             ZelvRTSL_NandWaitInt();
             ZelvRTSL_FioWaitCmdInt();
             ZelvRTSL_FioWaitDmaInt();
             ZelvRTSL_FDmaWaitInt();
         }},
        {"read", 25000, 2112, kFdmaIrq,
         [h] { ZelvRTSL_NandRead(h, 0, pageAddr(5, 2), g_main, g_spare, 2048, 64, NAND_AREA_MAIN_SPARE_ECC); },
         [] {
             ZelvRTSL_FDmaWaitInt();
             ZelvRTSL_FioWaitCmdInt();
             ZelvRTSL_FioWaitDmaInt();
             ZelvRTSL_NandWaitInt();
         }},
    };
}

} // namespace

// The done flags stay low until the chip's array time and the bus cycles
// around it have passed; the first poll then waits exactly that long and
// finds the flag up.
TEST(VirtualTime, FlashOperationsAreBusyUntilTheirArrayAndBusTimeHasPassed)
{
    for (const FlashOp &op : flashOps()) {
        SCOPED_TRACE(op.name);
        FlashFixture f;
        boardClocks(f.soc);
        ASSERT_TRUE(f.configure()) << f.soc.endMessage();
        std::memset(g_main, 0x5A, sizeof g_main);
        std::memset(g_spare, 0xFF, sizeof g_spare);
        sim::Clock &clk = f.soc.clock();
        sim::FlashCtrl &fl = f.soc.flash();
        uint64_t t0 = 0, doneAt = 0, array0 = 0, bus0 = 0, data0 = 0;
        size_t mark = 0;
        ASSERT_EQ(f.run([&] {
                      t0 = clk.now();
                      array0 = clk.spent(sim::TimeCause::Array);
                      bus0 = clk.spent(sim::TimeCause::Bus);
                      data0 = fl.busDataPs();
                      op.start();
                      doneAt = fl.doneAt();
                      EXPECT_EQ(clk.now(), t0) << "starting an operation takes no time";
                      EXPECT_EQ(fl.nandReg(0x50), 0u);
                      EXPECT_EQ(fl.fdmaReg(0x3F0), 0u);
                      clk.waitUntil(doneAt - 1, sim::TimeCause::Cpu);
                      EXPECT_EQ(fl.nandReg(0x50), 0u) << "done a picosecond early";
                      mark = f.mark();
                      op.wait();
                  }),
                  sim::RunEnd::None)
            << f.soc.endMessage();
        EXPECT_EQ(readsOf(f, mark, op.flagAddr), 1u) << "the first poll waits and finds the flag up";
        EXPECT_EQ(clk.now(), doneAt);
        uint64_t took = doneAt - t0, array = clk.spent(sim::TimeCause::Array) - array0;
        EXPECT_EQ(array, uint64_t(op.arrayNs) * 1000u);
        EXPECT_GT(took, array);
        // The rest is bus: the data bytes at their byte cycle and the few command,
        // address and status cycles around them (under 2 us here).
        uint64_t bus = clk.spent(sim::TimeCause::Bus) - bus0, data = fl.busDataPs() - data0;
        EXPECT_EQ(array + bus, took);
        EXPECT_GE(bus, data);
        EXPECT_LT(bus - data, 2000000u);
        EXPECT_EQ(causeSum(clk), clk.now());
    }
}

// One byte cycle is TWP + TWH core clocks for data in and TRP + TREH for data
// out, as the timing registers hold them, at the core clock the core PLL's
// registers give (not the clock the firmware recorded).
TEST(VirtualTime, BusTimeFollowsTheTimingRegistersAndTheCorePll)
{
    struct Case {
        const char *name;
        uint32_t coreCtrl;     // core PLL control word
        double coreHz;
        uint32_t timing2, timing3;   // TWP, TWH in bits 31-16 of Timing2; TRP, TREH in bits 31-16 of Timing3
        int op;                // 1 program, 2 read
        double cyclesPerByte;
    };
    const Case cases[] = {
        {"program, board timing", pllCtrl(17), 216e6, 0x03031605u, 0x04041610u, 1, 3 + 3},
        {"read, board timing", pllCtrl(17), 216e6, 0x03031605u, 0x04041610u, 2, 4 + 4},
        {"read, slower strobes", pllCtrl(17), 216e6, 0x03031605u, 0x0A061610u, 2, 10 + 6},
        {"read, core PLL halved by Sout", pllCtrl(17, 1), 108e6, 0x03031605u, 0x04041610u, 2, 4 + 4},
        {"program, zero fields count one cycle", pllCtrl(17), 216e6, 0x00001605u, 0x04041610u, 1, 1 + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FlashFixture f;
        boardClocks(f.soc);
        ASSERT_TRUE(f.configure()) << f.soc.endMessage();
        f.soc.rct().set(kCoreCtrl, c.coreCtrl);
        std::vector<FlashOp> ops = flashOps();
        uint64_t data0 = f.soc.flash().busDataPs();
        ASSERT_EQ(f.run([&] {
                      ZelvReg_Write32((volatile void *)(uintptr_t)0xE0001130u, c.timing2);
                      ZelvReg_Write32((volatile void *)(uintptr_t)0xE0001134u, c.timing3);
                      ops[c.op].start();
                      ops[c.op].wait();
                  }),
                  sim::RunEnd::None)
            << f.soc.endMessage();
        double want = 2112 * psOf(c.cyclesPerByte, c.coreHz);
        EXPECT_NEAR(double(f.soc.flash().busDataPs() - data0), want, 2112.0);   // a cycle is rounded to the picosecond
    }
}

// The transmitter is busy for one character after a store: start bit, data
// bits, parity and stop bits at 24 MHz / UartDivider / 16 / divisor.
TEST(VirtualTime, UartIsEmptyOneCharacterTimeAfterAByte)
{
    struct Case {
        const char *name;
        uint32_t clkDiv, divisor, lineCtrl;
        double bits;
    };
    const Case cases[] = {
        {"board set-up 8N1 at 115 385 Bd", 13, 1, 0x03, 10},
        {"7 data bits, even parity, 2 stop bits", 13, 1, 0x1E, 11},
        {"divisor 2", 13, 2, 0x03, 10},
        {"5 data bits, 1.5 stop bits", 13, 1, 0x04, 7.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zelvtest::SocRig rig(0);
        sim::Soc &soc = rig.soc;
        sim::Uart &u = soc.uart0();
        soc.rct().set(kUartDivider, c.clkDiv);
        u.write32(0x0C, 0x80);
        u.write32(0x00, c.divisor);
        u.write32(0x04, 0);
        u.write32(0x0C, c.lineCtrl);
        soc.clock().waitUntil(1000, sim::TimeCause::Cpu);
        u.write32(0x00, 'a');
        double want = psOf(c.bits * 16 * c.divisor * c.clkDiv, 24e6);
        EXPECT_NEAR(double(u.txDoneAt() - 1000), want, 1.0);
        EXPECT_EQ(soc.clock().now(), 1000u);
        EXPECT_EQ(u.read32(0x14) & 0x40u, 0x40u) << "the poll waits for the line";
        EXPECT_EQ(soc.clock().now(), u.txDoneAt());
        EXPECT_EQ(soc.clock().spent(sim::TimeCause::Console), u.txDoneAt() - 1000);
        EXPECT_EQ(u.linePs(), u.txDoneAt() - 1000);
        EXPECT_FALSE(soc.stopped());
    }
    // 115 385 Bd, ten bits: 86 2/3 microseconds.
    zelvtest::SocRig rig(0);
    sim::Soc &soc = rig.soc;
    soc.rct().set(kUartDivider, 13);
    soc.uart0().write32(0x0C, 0x83);
    soc.uart0().write32(0x00, 1);
    soc.uart0().write32(0x0C, 0x03);
    EXPECT_EQ(soc.uart0().charPs(), 86666667u);
    // A byte stored while the line is still busy would be lost.
    soc.uart0().write32(0x00, 'a');
    soc.clock().waitUntil(86666666, sim::TimeCause::Cpu);
    soc.uart0().write32(0x00, 'b');
    EXPECT_EQ(soc.end(), sim::RunEnd::ModelError);
    EXPECT_EQ(soc.transcript(), "a");
}

// CPU cycles count at the Cortex PLL's output. Work the CPU does while the
// chip is busy hides behind the array time, and the driver's poll count does
// not depend on it: the emulator and the host build (no CPU time) poll alike.
TEST(VirtualTime, CpuTimeOverlapsTheFlashAndLeavesPollsAlone)
{
    {
        zelvtest::SocRig rig(0);
        sim::Soc &soc = rig.soc;
        boardClocks(soc);
        soc.runCpu(504);
        EXPECT_NEAR(double(soc.clock().now()), 1e6, 1.0) << "504 cycles at 504 MHz";
        soc.rct().set(kCortexCtrl, pllCtrl(20) | 1u << 2);   // bypassed: the 24 MHz reference
        soc.runCpu(24);
        EXPECT_NEAR(double(soc.clock().now()), 2e6, 1.0);
        soc.rct().set(kCortexCtrl, pllCtrl(20, 1));   // Sout 1: 252 MHz, 3968.25 ps a cycle
        for (int i = 0; i < 252; ++i)
            soc.runCpu(1);
        EXPECT_NEAR(double(soc.clock().now()), 3000000.0, 1.0) << "fractions of a picosecond carry over";
        EXPECT_EQ(soc.clock().spent(sim::TimeCause::Cpu), soc.clock().now());
    }
    const uint64_t cpuCycles[] = {0, 504000 /* 1 ms */, 2520000 /* 5 ms, longer than the erase */};
    uint64_t tookWithout = 0;
    for (uint64_t cycles : cpuCycles) {
        SCOPED_TRACE(cycles);
        FlashFixture f;
        boardClocks(f.soc);
        ASSERT_TRUE(f.configure()) << f.soc.endMessage();
        sim::Clock &clk = f.soc.clock();
        FlashOp erase = flashOps()[0];
        uint64_t t0 = 0, doneAt = 0;
        size_t mark = 0;
        ASSERT_EQ(f.run([&] {
                      t0 = clk.now();
                      erase.start();
                      doneAt = f.soc.flash().doneAt();
                      f.soc.runCpu(cycles);
                      mark = f.mark();
                      erase.wait();
                  }),
                  sim::RunEnd::None)
            << f.soc.endMessage();
        EXPECT_EQ(readsOf(f, mark, kNandInt), 1u);
        uint64_t cpuPs = cycles * 1000000 / 504;
        EXPECT_NEAR(double(clk.now()), double(std::max(doneAt, t0 + cpuPs)), 1.0);
        if (cycles == 0)
            tookWithout = doneAt - t0;
        EXPECT_EQ(doneAt - t0, tookWithout) << "the operation takes as long whatever the CPU does";
        EXPECT_EQ(causeSum(clk), clk.now());
        EXPECT_NEAR(double(clk.spent(sim::TimeCause::Cpu)), double(cpuPs), 1.0);
        if (t0 + cpuPs >= doneAt) {
            EXPECT_EQ(clk.spent(sim::TimeCause::Array) + clk.spent(sim::TimeCause::Bus), 0u) << "all hidden behind the CPU";
        }
    }
}
