// UART register layer: the read-modify-write sequences of parity, flow
// control and divisor.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SocRig.h"
#include "ZelvCSL_UART.h"

namespace {

// Runs the calls on a fresh SoC and returns the register accesses they made as text, in order. The
// two arguments are the LineCtrl and ModemCtrl values the calls find.
std::vector<std::string> traceOf(UINT32 lineCtrl, UINT32 modemCtrl, const std::function<void()> &calls)
{
    zelvtest::SocRig rig(0);
    sim::Soc &soc = rig.soc;
    // These presets go straight to the device instead of over the bus, and before the trace is
    // kept, so they do not show up in the result.
    soc.uart0().write32(0x0C, lineCtrl);
    soc.uart0().write32(0x10, modemCtrl);
    soc.trace().setKeep(true);
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(rig.run(calls), sim::RunEnd::None) << soc.endMessage();
    std::vector<std::string> out;
    for (const sim::Access &a : soc.trace().accesses())
        out.push_back(sim::formatAccess(a));
    return out;
}

} // namespace

TEST(UartRegs, ParityAndFlowControlSequences)
{
    struct Case {
        const char *what;
        UINT32 lineCtrl, modemCtrl;
        std::function<void()> call;
        // Compared as a whole, so an extra, missing or reordered access fails the case.
        std::vector<std::string> want;
    };
    // Parity and flow control take one read and write per bit: even parity goes from 0x03 to 0x0B
    // (enable), then 0x1B (even). A write is expected even where the value stays the same, as in
    // the first step of odd. For the divisor, LineCtrl bit 7 has to be set first and cleared last,
    // since offsets 0 and 4 reach the latches only in between; 0x12345 is stored as 0x45 and 0x23.
    const Case cases[] = {
        {"even", 0x03, 0, [] { ZelvCSL_UartSetParity(pZelvUart0Reg, ZELV_UART_PARITY_EVEN); },
         {"R 0xE800500C 0x00000003", "W 0xE800500C 0x0000000B", "R 0xE800500C 0x0000000B", "W 0xE800500C 0x0000001B"}},
        {"odd", 0x1B, 0, [] { ZelvCSL_UartSetParity(pZelvUart0Reg, ZELV_UART_PARITY_ODD); },
         {"R 0xE800500C 0x0000001B", "W 0xE800500C 0x0000001B", "R 0xE800500C 0x0000001B", "W 0xE800500C 0x0000000B"}},
        {"none keeps EvenParity", 0x1B, 0, [] { ZelvCSL_UartSetParity(pZelvUart0Reg, ZELV_UART_PARITY_NONE); },
         {"R 0xE800500C 0x0000001B", "W 0xE800500C 0x00000013"}},
        {"unknown parity is none", 0x1B, 0, [] { ZelvCSL_UartSetParity(pZelvUart0Reg, (ZELV_UART_PARITY_e)7); },
         {"R 0xE800500C 0x0000001B", "W 0xE800500C 0x00000013"}},
        {"hardware flow", 0, 0x01, [] { ZelvCSL_UartSetFlowCtrl(pZelvUart0Reg, ZELV_UART_FLOW_CTRL_HARDWARE); },
         {"R 0xE8005010 0x00000001", "W 0xE8005010 0x00000021", "R 0xE8005010 0x00000021", "W 0xE8005010 0x00000023"}},
        {"software flow", 0, 0x21, [] { ZelvCSL_UartSetFlowCtrl(pZelvUart0Reg, ZELV_UART_FLOW_CTRL_SOFTWARE); },
         {"R 0xE8005010 0x00000021", "W 0xE8005010 0x00000001", "R 0xE8005010 0x00000001", "W 0xE8005010 0x00000003"}},
        {"unknown flow is none", 0, 0x23, [] { ZelvCSL_UartSetFlowCtrl(pZelvUart0Reg, (ZELV_UART_FLOW_CTRL_e)9); },
         {"R 0xE8005010 0x00000023", "W 0xE8005010 0x00000003", "R 0xE8005010 0x00000003", "W 0xE8005010 0x00000001"}},
        {"divisor drops bits above 15", 0x03, 0, [] { ZelvCSL_UartSetDivider(pZelvUart0Reg, 0x12345u); },
         {"R 0xE800500C 0x00000003", "W 0xE800500C 0x00000083", "R 0xE8005000 0x00000000", "W 0xE8005000 0x00000045",
          "R 0xE8005004 0x00000000", "W 0xE8005004 0x00000023", "R 0xE800500C 0x00000083", "W 0xE800500C 0x00000003"}},
    };
    // Every case gets its own rig, so no register value carries over to the next.
    for (const Case &c : cases)
        EXPECT_EQ(traceOf(c.lineCtrl, c.modemCtrl, c.call), c.want) << c.what;
}
