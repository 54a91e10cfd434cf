// The console: formatted output of the console's own engine, and the UART0
// set-up as a register sequence.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "SocRig.h"
#include "ZelvNonOS_UART.h"

namespace {

struct Console : zelvtest::SocRig {
    Console() : SocRig(0) {}

    // Runs the calls and returns what went out on the line.
    std::string print(const std::function<void()> &calls)
    {
        sim::RunEnd end = run(calls);
        EXPECT_EQ(end, sim::RunEnd::None) << soc.endMessage();
        return soc.transcript();
    }
};

struct PrintCase {
    const char *what;
    std::function<void()> call;
    std::string want;
};

} // namespace

TEST(ConsolePrintf, FormatsAsTheEngineDefines)
{
    static const char kNullStr[] = "";
    const char *nullStr = (kNullStr[0] == 'x') ? kNullStr : nullptr;   // a null the compiler cannot see through
    const std::vector<PrintCase> cases = {
        {"empty format", [] { ZelvNonOS_UartPrintf(""); }, ""},
        {"plain text", [] { ZelvNonOS_UartPrintf("abc\r\n"); }, "abc\r\n"},
        {"trailing percent", [] { ZelvNonOS_UartPrintf("100%"); }, "100"},
        {"percent", [] { ZelvNonOS_UartPrintf("%%"); }, "%"},
        {"percent ignores width", [] { ZelvNonOS_UartPrintf("%5%"); }, "%"},
        {"zero", [] { ZelvNonOS_UartPrintf("%d", 0); }, "0"},
        {"width", [] { ZelvNonOS_UartPrintf("%5d", 42); }, "   42"},
        {"left, negative", [] { ZelvNonOS_UartPrintf("%-5d|", -5); }, "-5   |"},
        {"zero fill before the sign", [] { ZelvNonOS_UartPrintf("%05d", -5); }, "000-5"},
        {"left ignores zero fill", [] { ZelvNonOS_UartPrintf("%-05d|", 42); }, "42   |"},
        {"most negative", [] { ZelvNonOS_UartPrintf("%d", (int)0x80000000u); }, "-2147483648"},
        {"star width", [] { ZelvNonOS_UartPrintf("%*d", 6, 42); }, "    42"},
        {"negative star width fills nothing", [] { ZelvNonOS_UartPrintf("%*d", -6, 42); }, "42"},
        {"most negative star width", [] { ZelvNonOS_UartPrintf("%*d", (int)0x80000000u, 42); }, "42"},
        {"hex", [] { ZelvNonOS_UartPrintf("%x", 0xAB); }, "ab"},
        {"upper-case hex is lower-case", [] { ZelvNonOS_UartPrintf("%X", 0xAB); }, "ab"},
        {"hex zero fill", [] { ZelvNonOS_UartPrintf("%08x", 0x1F); }, "0000001f"},
        {"alt hex of zero", [] { ZelvNonOS_UartPrintf("%#x", 0); }, "0x0"},
        {"zero fill before the prefix", [] { ZelvNonOS_UartPrintf("%08#x", 255); }, "00000xff"},
        {"flags out of order end the conversion", [] { ZelvNonOS_UartPrintf("%#08x", 255); }, "8x"},
        {"pointer", [] { ZelvNonOS_UartPrintf("%p", 0x10F000); }, "0x10f000"},
        {"octal", [] { ZelvNonOS_UartPrintf("%o", 8); }, "10"},
        {"alt octal", [] { ZelvNonOS_UartPrintf("%#o", 8); }, "010"},
        {"alt octal of zero", [] { ZelvNonOS_UartPrintf("%#o", 0); }, "00"},
        {"longest octal", [] { ZelvNonOS_UartPrintf("%#o", 0xFFFFFFFFu); }, "037777777777"},
        {"unsigned", [] { ZelvNonOS_UartPrintf("%u", 0xFFFFFFFFu); }, "4294967295"},
        {"long unsigned", [] { ZelvNonOS_UartPrintf("%lu", 0xFFFFFFFFu); }, "4294967295"},
        {"ll is unsigned", [] { ZelvNonOS_UartPrintf("%ll", 0xFFFFFFFFu); }, "4294967295"},
        {"L is unsigned", [] { ZelvNonOS_UartPrintf("%L", 0xFFFFFFFFu); }, "4294967295"},
        {"lld", [] { ZelvNonOS_UartPrintf("%lld", 5); }, "5d"},
        {"null string", [nullStr] { ZelvNonOS_UartPrintf("%s", nullStr); }, "(nil)"},
        {"null string with width", [nullStr] { ZelvNonOS_UartPrintf("%7s", nullStr); }, "  (nil)"},
        {"left string", [] { ZelvNonOS_UartPrintf("%-26s|", "Bootloader"); }, "Bootloader                |"},
        {"dot is zero fill", [] { ZelvNonOS_UartPrintf("%.3s", "a"); }, "00a"},
        {"dot is not a precision", [] { ZelvNonOS_UartPrintf("%.3s", "abcdef"); }, "abcdef"},
        {"fill measured on the full length", [] { ZelvNonOS_UartPrintf("%10.3s", "abcdef"); }, "    abc"},
        {"star precision", [] { ZelvNonOS_UartPrintf("%5.*s|", 2, "abcdef"); }, "ab|"},
        {"zero precision sends only the fill", [] { ZelvNonOS_UartPrintf("%8.0s|", "abc"); }, "     |"},
        {"leading dot is zero fill, star is the width", [] { ZelvNonOS_UartPrintf("%.*s|", 5, "abc"); }, "00abc|"},
        {"negative precision", [] { ZelvNonOS_UartPrintf("%2.*s|", -1, "abc"); }, "|"},
        {"dot without digits", [] { ZelvNonOS_UartPrintf("%4.s|", "ab"); }, "  ab|"},
        {"string bytes lose bit 7", [] { ZelvNonOS_UartPrintf("%s", "\xC1"); }, "\x41"},
        {"char low byte", [] { ZelvNonOS_UartPrintf("%c", 0x141); }, "\x41"},
        {"char has no fill", [] { ZelvNonOS_UartPrintf("%5c", 'x'); }, "x"},
        {"space is no conversion", [] { ZelvNonOS_UartPrintf("% d", 7); }, "d"},
        {"unknown conversion reads no argument", [] { ZelvNonOS_UartPrintf("%i %d", 1, 2); }, " 1"},
        {"float is no conversion", [] { ZelvNonOS_UartPrintf("%f|%d", 3); }, "|3"},
        {"n writes nothing", [] { ZelvNonOS_UartPrintf("%n%u", 9u); }, "9"},
        {"caller's text with an extra argument", [] { ZelvNonOS_UartPrintf("partition ok\r\n", 64); }, "partition ok\r\n"},
        {"high format bytes unchanged", [] { ZelvNonOS_UartPrintf("\xC1\xFF"); }, "\xC1\xFF"},
        {"ends after flags", [] { ZelvNonOS_UartPrintf("a%-0"); }, "a"},
        {"ends after width", [] { ZelvNonOS_UartPrintf("a%12"); }, "a"},
        {"ends after dot", [] { ZelvNonOS_UartPrintf("a%5."); }, "a"},
        {"ends after l", [] { ZelvNonOS_UartPrintf("a%#l"); }, "a"},
        {"width beyond the line", [] { ZelvNonOS_UartPrintf("%300d", 1); }, std::string(299, ' ') + "1"},
    };
    for (const PrintCase &c : cases) {
        Console con;
        EXPECT_EQ(con.print(c.call), c.want) << c.what;
    }
}

TEST(ConsolePrintf, HugeWidthIsAFillNotACrash)
{
    // A width of more digits than an int holds is taken as the largest int:
    // the console sends fill until the run's budget stops it.
    Console con;
    con.soc.setAccessBudget(20000);
    sim::RunEnd end = zelvhost::run(con.soc, [] { ZelvNonOS_UartPrintf("%99999999999d", 1); });
    EXPECT_EQ(end, sim::RunEnd::Budget);
    EXPECT_EQ(con.soc.transcript().find_first_not_of(' '), std::string::npos);
    EXPECT_GT(con.soc.transcript().size(), 1000u);
}

TEST(ConsolePrintf, AgreesWithSnprintfOnCommonConversions)
{
    const char *const formats[] = {"%d", "%u", "%x", "%o", "%5d", "%-5d|", "%08x", "%12u", "%-9x|", "%#x", "%#o", "%*d"};
    std::mt19937 rng(7);
    std::vector<UINT32> values = {0, 1, 9, 10, 255, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (int i = 0; i < 40; ++i)
        values.push_back(rng());
    for (const char *fmt : formats) {
        for (UINT32 v : values) {
            if ((std::string(fmt) == "%#x" || std::string(fmt) == "%#o") && v == 0)
                continue;   // the engine prints the prefix for zero as well
            char want[64];
            Console con;
            if (std::string(fmt) == "%*d") {
                std::snprintf(want, sizeof want, fmt, 7, (int)v);
                EXPECT_EQ(con.print([&] { ZelvNonOS_UartPrintf(fmt, 7, v); }), want) << fmt << " " << v;
            } else {
                std::snprintf(want, sizeof want, fmt, v);
                EXPECT_EQ(con.print([&] { ZelvNonOS_UartPrintf(fmt, v); }), want) << fmt << " " << v;
            }
        }
    }
    const char *const strings[] = {"", "a", "Bootloader", "exactly-twenty-chars"};
    const char *const strFormats[] = {"%s", "%12s", "%-12s|", "%5.2s"};
    for (const char *fmt : strFormats) {
        for (const char *s : strings) {
            if (std::string(fmt) == "%5.2s")
                continue;   // fill is measured on the full length: differs by design
            char want[64];
            std::snprintf(want, sizeof want, fmt, s);
            Console con;
            EXPECT_EQ(con.print([&] { ZelvNonOS_UartPrintf(fmt, s); }), want) << fmt << " " << s;
        }
    }
}

TEST(ConsolePrintf, WaitsForTheTransmitterBeforeEveryByte)
{
    Console con;
    con.soc.uart0().setBusyPolls(3);
    con.soc.trace().setKeep(true);
    EXPECT_EQ(con.print([] { ZelvNonOS_UartPrintf("ab"); }), "ab");
    std::vector<std::string> got;
    for (const sim::Access &a : con.soc.trace().accesses())
        got.push_back(sim::formatAccess(a));
    const std::vector<std::string> want = {
        "R 0xE8005014 0x00000060", "W 0xE8005000 0x00000061",
        "R 0xE8005014 0x00000000", "R 0xE8005014 0x00000000", "R 0xE8005014 0x00000000",
        "R 0xE8005014 0x00000060", "W 0xE8005000 0x00000062",
    };
    EXPECT_EQ(got, want);
}

TEST(ConsoleInit, RegisterSequence)
{
    Console con;
    sim::Soc &soc = con.soc;
    // State left by the pin set-up and the boot ROM, so every
    // read-modify-write shows what it keeps.
    soc.gpio(1).set(0x28, 0xFFFFFFFFu);          // group 1 PinMask
    soc.iomux().set(0x10, 0x00000180u);          // group 1 RegValMid: pins 39, 40 at plane 1
    soc.iomux().set(0x14, 0x00000100u);          // group 1 RegValHi
    soc.uart0().write32(0x0C, 0x1C);             // LineCtrl: two stop bits, even parity
    soc.uart0().write32(0x10, 0x23);             // ModemCtrl: DTR, RTS, auto flow
    soc.trace().setKeep(true);
    EXPECT_EQ(con.print([] { ZelvNonOS_UartInit(); }), "");

    std::vector<std::string> got;
    for (const sim::Access &a : soc.trace().accesses())
        got.push_back(sim::formatAccess(a));
    const std::vector<std::string> want = {
        // pin 39 to function 1
        "R 0xE800A028 0xFFFFFFFF", "W 0xE800A028 0xFFFFFF7F",
        "R 0xE801600C 0x00000000", "W 0xE801600C 0x00000080",
        "R 0xE8016010 0x00000180", "W 0xE8016010 0x00000100",
        "R 0xE8016014 0x00000100", "W 0xE8016014 0x00000100",
        "R 0xE80160F0 0x00000000", "W 0xE80160F0 0x00000001",
        "R 0xE80160F0 0x00000001", "W 0xE80160F0 0x00000000",
        // pin 40 to function 1
        "R 0xE800A028 0xFFFFFF7F", "W 0xE800A028 0xFFFFFE7F",
        "R 0xE801600C 0x00000080", "W 0xE801600C 0x00000180",
        "R 0xE8016010 0x00000100", "W 0xE8016010 0x00000000",
        "R 0xE8016014 0x00000100", "W 0xE8016014 0x00000000",
        "R 0xE80160F0 0x00000000", "W 0xE80160F0 0x00000001",
        "R 0xE80160F0 0x00000001", "W 0xE80160F0 0x00000000",
        // UART clock divider
        "W 0xEC170038 0x0000000D",
        // 8 data bits
        "R 0xE800500C 0x0000001C", "W 0xE800500C 0x0000001F",
        // no parity: ParityEnable only
        "R 0xE800500C 0x0000001F", "W 0xE800500C 0x00000017",
        // one stop bit
        "R 0xE800500C 0x00000017", "W 0xE800500C 0x00000013",
        // no flow control: AutoFlowCtrl, then RTS
        "R 0xE8005010 0x00000023", "W 0xE8005010 0x00000003",
        "R 0xE8005010 0x00000003", "W 0xE8005010 0x00000001",
        // divisor 1, written last
        "R 0xE800500C 0x00000013", "W 0xE800500C 0x00000093",
        "R 0xE8005000 0x00000000", "W 0xE8005000 0x00000001",
        "R 0xE8005004 0x00000000", "W 0xE8005004 0x00000000",
        "R 0xE800500C 0x00000093", "W 0xE800500C 0x00000013",
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(soc.uart0().divisor(), 1u);
    EXPECT_EQ(soc.rct().get(0x38), 13u);
}
