// Clock driver: read-back of the PLLs from their registers, the getters,
// initialisation, and the programming of a frequency with its fixed write
// sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SocRig.h"
#include "ZelvCSL_PWC.h"
#include "ZelvCSL_RTC.h"
#include "ZelvRTSL_PLL.h"

namespace {

constexpr UINT32 kRct = 0xEC170000u;
// Offset of one of a PLL's registers in the block.
UINT32 off(int pll, int reg) { return PllCtrlRegsAddrTable[pll][reg] - kRct; }

// A fresh system: the clock record as loaded (the rig's reset) and a SoC
// whose PLLs are as the boot ROM left them (all words 0: every PLL runs at
// its reference).
struct Clocks : zelvtest::SocRig {
    Clocks() : SocRig(0) {}
    void run(const std::function<void()> &calls)
    {
        EXPECT_EQ(SocRig::run(calls), sim::RunEnd::None) << soc.endMessage();
    }
    UINT32 reg(int pll, int r) { return soc.rct().get(off(pll, r)); }
    void setReg(int pll, int r, UINT32 v) { soc.rct().set(off(pll, r), v); }
    // The kept writes in order, with reads left out. Tests turn setKeep(true) on after their
    // set-up, so the list begins with the calls under test.
    std::vector<sim::Access> writes()
    {
        std::vector<sim::Access> w;
        for (const sim::Access &a : soc.trace().accesses())
            if (a.write)
                w.push_back(a);
        return w;
    }
};

void startUp()
{
    ZelvRTSL_PllInit(24000000u, NULL);
    ZelvRTSL_PllSetCoreClk(216000000u);
    ZelvRTSL_PllSetIdspClk(264000000u);
    ZelvRTSL_PllSetCortexClk(504000000u);
}

// The registers a sequence writes, by name, in order.
std::string signature(int pll, const std::vector<sim::Access> &writes)
{
    // Indexed by the register column of PllCtrlRegsAddrTable, so the order must follow the
    // ZELV_PLL_REG_ values. An address that is not one of this PLL's registers prints as a
    // question mark.
    static const char *const names[] = {"C", "C2", "C3", "F", "PRE", "POST"};
    std::string s;
    for (const sim::Access &a : writes) {
        std::string n = "?";
        for (int r = 0; r < ZELV_NUM_PLL_REG; ++r)
            if (PllCtrlRegsAddrTable[pll][r] == a.addr)
                n = names[r];
        s += (s.empty() ? "" : " ") + n;
    }
    return s;
}

std::string repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

} // namespace

TEST(PllStartUp, ProgramsTheThreeClocksAndRecordsThemFromTheRegisters)
{
    Clocks c;
    c.run(startUp);
    struct Want { int pll; UINT32 ctrl; UINT32 out; float vco; };
    // The output is 24 MHz x (IntProg + 1) / (Sout + 1), with IntProg in the top byte of Ctrl and
    // Sout in bits 19-16. Core: 24 x 18 = 432 MHz, twice the requested 216. IDSP: 24 x 33 = 792
    // MHz at the VCO, / 3 = 264 MHz. Cortex: 24 x 21 = 504 MHz.
    const Want want[] = {
        {ZELV_PLL_CORE, 0x11100000u, 432000000u, 432e6f},     // IntProg 17
        {ZELV_PLL_IDSP, 0x20120000u, 264000000u, 792e6f},     // IntProg 32, Sout 2
        {ZELV_PLL_CORTEX, 0x14100000u, 504000000u, 504e6f},   // IntProg 20
    };
    for (const Want &w : want) {
        EXPECT_EQ(c.reg(w.pll, ZELV_PLL_REG_CTRL), w.ctrl) << w.pll;
        EXPECT_EQ(c.reg(w.pll, ZELV_PLL_REG_CTRL2), 0x3F770000u) << w.pll;
        EXPECT_EQ(c.reg(w.pll, ZELV_PLL_REG_CTRL3), 0x00068300u) << w.pll;
        EXPECT_EQ(c.reg(w.pll, ZELV_PLL_REG_FRACTION), 0u) << w.pll;
        EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[w.pll], w.out) << w.pll;
        EXPECT_EQ(ZelvClkDomainCtrl.fPllVcoFreq[w.pll], w.vco) << w.pll;
    }
    EXPECT_EQ(c.reg(ZELV_PLL_IDSP, ZELV_PLL_REG_POSTSCALER), 0u);
    // Both delay factors are the Cortex clock divided by 1000, the number of its cycles in a
    // millisecond.
    EXPECT_EQ(RtcDelayMS, 504000u);
    EXPECT_EQ(PwcDelayMS, 504000u);

    // The recorded core clock comes from the registers: change them and the
    // getter follows.
    c.setReg(ZELV_PLL_CORE, ZELV_PLL_REG_CTRL, 0x10100000u);   // IntProg 16
    UINT32 got = 0;
    c.run([&] { got = PLL_GetCoreClkFreq(); });
    EXPECT_EQ(got, 408000000u);
}

TEST(PllStartUp, CoreWriteSequence)
{
    Clocks c;
    c.run([] { ZelvRTSL_PllInit(24000000u, NULL); });
    c.soc.trace().setKeep(true);
    c.run([] { ZelvRTSL_PllSetCoreClk(216000000u); });
    // Initialisation ran before the trace was kept, so the list starts with the setter's four
    // reads. The settings are loaded by pulsing bit 0 of Ctrl while clamp and bypass are on; the
    // reset pulse on bit 4 follows once the bypass is off, and the clamp is released last.
    std::vector<std::string> want = {
        "R 0xEC170000 0x00000000", "R 0xEC170100 0x00000000", "R 0xEC170104 0x00000000", "R 0xEC170004 0x00000000",
        "W 0xEC170104 0x00168308",   // VcoClamp, BypassJDiv
        "W 0xEC170100 0x3F770010",   // CtrlAbility 0x10
        "W 0xEC170004 0x00000000",   // fraction
        "W 0xEC170000 0x11100000", "W 0xEC170000 0x11100001", "W 0xEC170000 0x11100000",
        "W 0xEC170104 0x00068308",   // BypassJDiv off
        "W 0xEC170100 0x3F770000",   // CtrlAbility 0
        "W 0xEC170000 0x11100000", "W 0xEC170000 0x11100010", "W 0xEC170000 0x11100000",   // reset pulse
        "W 0xEC170104 0x00068300",   // VcoClamp off
    };
    // Eight more write-enable pulses with the Ctrl settings unchanged. The two writes after them
    // repeat values that the registers already hold.
    for (int i = 0; i < 8; ++i)
        want.insert(want.end(), {"W 0xEC170000 0x11100000", "W 0xEC170000 0x11100001", "W 0xEC170000 0x11100000"});
    want.insert(want.end(), {"W 0xEC170100 0x3F770000", "W 0xEC170104 0x00068300",
                             // the getter's read-back
                             "R 0xEC170000 0x11100000", "R 0xEC170100 0x3F770000", "R 0xEC170104 0x00068300",
                             "R 0xEC170004 0x00000000"});
    std::vector<std::string> got;
    for (const sim::Access &a : c.soc.trace().accesses())
        got.push_back(sim::formatAccess(a));
    EXPECT_EQ(got, want);
}

TEST(PllStartUp, ClockAlreadyWithinTwoHertzWritesNothing)
{
    Clocks c;
    // 24 x 18 = 432 MHz is what a 216 MHz request asks of the PLL, so the difference from the
    // record is 0 and no sequence starts. The second call checks that the first did not disturb
    // the record. A target 2 Hz off is reprogrammed, as the first request case below shows.
    c.setReg(ZELV_PLL_CORE, ZELV_PLL_REG_CTRL, 0x11000000u);   // the boot ROM left 432 MHz
    c.run([] { ZelvRTSL_PllInit(24000000u, NULL); });
    c.soc.trace().setKeep(true);
    c.run([] { ZelvRTSL_PllSetCoreClk(216000000u); ZelvRTSL_PllSetCoreClk(216000000u); });
    EXPECT_TRUE(c.writes().empty());
    EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_CORE], 432000000u);
}

// In integer mode the fraction is still written, though it does not count. Core and IDSP go up to
// the next multiple: 250 x 3 / 24 = 31.25 stores 0.25 x 2^32 = 0x40000000 and becomes 32 x 24 / 3
// = 256 MHz. Cortex and SD take the nearest: 500 / 24 = 20.83 becomes 21, with the negative
// fraction -0.1667 x 2^32 = -715827882, and gives 504 MHz.
TEST(PllProgramming, RequestsAndTheirSettings)
{
    struct Case {
        const char *what;
        int pll;
        std::function<void()> call;
        UINT32 ctrl;
        INT32 fraction;
        UINT32 ctrl2, ctrl3, post;
        UINT32 out;
    };
    // The first request doubles to 432000002 Hz: the fraction is 2 / 24000000 x 2^32 = 357, and
    // the multiplier goes from 18 to 19, so 19 x 24 = 456 MHz. The sensor needs both dividers: 24
    // x 28.125 = 675 MHz, / 5 by Sout and / 5 by the post-scaler value 0x40 = 27 MHz. Where a case
    // uses ZelvRTSL_PllSetFreq, it also calls that PLL's named getter, which refreshes the output
    // entry compared below.
    const Case cases[] = {
        {"core 2 Hz above the record: raised", ZELV_PLL_CORE,
         [] { ZelvRTSL_PllSetCoreClk(216000000u); ZelvRTSL_PllSetCoreClk(216000001u); },
         0x12100000u, 357, 0x3F770000u, 0x00068300u, 0, 456000000u},
        {"IDSP in integer mode is raised", ZELV_PLL_IDSP, [] { ZelvRTSL_PllSetIdspClk(250000000u); },
         0x1F120000u, 0x40000000, 0x3F770000u, 0x00068300u, 0, 256000000u},
        {"Cortex takes the nearest multiple", ZELV_PLL_CORTEX, [] { ZelvRTSL_PllSetCortexClk(500000000u); },
         0x14100000u, -715827882, 0x3F770000u, 0x00068300u, 0, 504000000u},
        {"Cortex clamped to 800 MHz", ZELV_PLL_CORTEX, [] { ZelvRTSL_PllSetCortexClk(900000000u); },
         0x20100000u, 1431655765, 0x3F770000u, 0x00068300u, 0, 792000000u},
        {"core clamped to 396 MHz", ZELV_PLL_CORE, [] { ZelvRTSL_PllSetCoreClk(400000000u); },
         0x20100000u, 0, 0x3F770000u, 0x00068300u, 0, 792000000u},
        {"IDSP clamped to 504 MHz", ZELV_PLL_IDSP, [] { ZelvRTSL_PllSetIdspClk(600000000u); },
         0x14100000u, 0, 0x3F770000u, 0x00068300u, 0, 504000000u},
        {"sensor in fractional mode with the post-scaler", ZELV_PLL_SENSOR,
         [] { ZelvRTSL_PllSetFreq(ZELV_PLL_SENSOR, 27000000u); PLL_GetSensorClkFreq(); },
         0x1B140008u, 0x20000000, 0x3F770000u, 0x00069300u, 0x40, 27000000u},
        {"fractional PLL at a whole multiple leaves fractional mode", ZELV_PLL_ENET,
         [] { ZelvRTSL_PllSetFreq(ZELV_PLL_ENET, 240000000u); PLL_GetEnetClkFreq(); },
         0x1D120000u, 0, 0x3F770000u, 0x00069300u, 0, 240000000u},
        {"HDMI at 800 MHz or more: no output division", ZELV_PLL_HDMI,
         [] { ZelvRTSL_PllSetFreq(ZELV_PLL_HDMI, 891000000u); PLL_GetHdmiClkFreq(); },
         0x24100008u, 0x20000000, 0x3F710000u, 0x00069300u, 0, 891000000u},
        {"SD takes no post-scaler and is not raised", ZELV_PLL_SD,
         [] { ZelvRTSL_PllSetFreq(ZELV_PLL_SD, 100000000u); PLL_GetSdClkFreq(); },
         0x20170000u, 0x55555555, 0x3F770000u, 0x00068300u, 0, 99000000u},   // 24 MHz x 33 / 8
    };
    for (const Case &k : cases) {
        Clocks c;
        c.run([] { ZelvRTSL_PllInit(24000000u, NULL); });
        c.run(k.call);
        EXPECT_EQ(c.reg(k.pll, ZELV_PLL_REG_CTRL), k.ctrl) << k.what;
        EXPECT_EQ((INT32)c.reg(k.pll, ZELV_PLL_REG_FRACTION), k.fraction) << k.what;
        EXPECT_EQ(c.reg(k.pll, ZELV_PLL_REG_CTRL2), k.ctrl2) << k.what;
        EXPECT_EQ(c.reg(k.pll, ZELV_PLL_REG_CTRL3), k.ctrl3) << k.what;
        // A table entry of 0 means that the PLL has no such register; off() would then give an
        // offset outside the block.
        if (PllCtrlRegsAddrTable[k.pll][ZELV_PLL_REG_POSTSCALER]) {
            EXPECT_EQ(c.reg(k.pll, ZELV_PLL_REG_POSTSCALER), k.post) << k.what;
        }
        EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[k.pll], k.out) << k.what;
    }
}

TEST(PllProgramming, WriteSequenceVariants)
{
    // The common end of a sequence: bypass off, C2 restored, a reset pulse of three Ctrl writes,
    // clamp off, eight write-enable pulses, then C2 and C3 once more. The Cortex form lacks the
    // three reset writes.
    const std::string tail = " C3 C2 C C C C3" + repeat(" C C C", 8) + " C2 C3";
    const std::string tailNoReset = " C3 C2 C3" + repeat(" C C C", 8) + " C2 C3";
    struct Case {
        const char *what;
        int pll;
        bool poweredDown;
        std::string want;
    };
    // The part before the tail is what differs. A PLL found powered down gets three Ctrl writes
    // after C3 C2, and a scaler register is written three times between the fraction and the Ctrl
    // load, pre-scaler ahead of post-scaler.
    const Case cases[] = {
        {"integer PLL", ZELV_PLL_CORE, false, "C3 C2 F C C C" + tail},
        {"Cortex: no reset pulse", ZELV_PLL_CORTEX, false, "C3 C2 F C C C" + tailNoReset},
        {"power-up", ZELV_PLL_DDRIO, true, "C3 C2 C C C F C C C" + tail},
        {"post-scaler", ZELV_PLL_IDSP, false, "C3 C2 F POST POST POST C C C" + tail},
        {"both scalers", ZELV_PLL_AUDIO, false, "C3 C2 F PRE PRE PRE POST POST POST C C C" + tail},
        {"pre-scaler only", ZELV_PLL_HDMI, false, "C3 C2 F PRE PRE PRE C C C" + tail},
    };
    for (const Case &k : cases) {
        Clocks c;
        if (k.poweredDown)
            c.setReg(k.pll, ZELV_PLL_REG_CTRL, 0x00000020u);
        c.soc.trace().setKeep(true);
        c.run([&] {
            // Changing one field of a copy tests the write sequence apart from the coefficient
            // calculation.
            ZELV_PLL_REGS_VAL_s cur, next;
            ZelvCSL_PllGetRegsVal(k.pll, &cur);
            next = cur;
            next.Ctrl.Bits.IntProg = 20;
            ZelvCSL_PllSetRegsVal(k.pll, &cur, &next);
        });
        EXPECT_EQ(signature(k.pll, c.writes()), k.want) << k.what;
        // Left with WriteEnable, ForcePllReset and PowerDown off.
        UINT32 ctrl = c.reg(k.pll, ZELV_PLL_REG_CTRL);
        EXPECT_EQ(ctrl & 0x31u, 0u) << k.what;
        EXPECT_EQ(ctrl >> 24, 20u) << k.what;
    }
    // Power-up after a power-down: PowerDown and ForcePllReset cleared first,
    // then a reset pulse.
    Clocks c;
    // ForcePllReset (0x10) is already set, so the power-down writes 0x10 | 0x20 = 0x30. That is a
    // single write; w[1] and w[2] are C3 and C2 of the power-up, which puts its three Ctrl writes
    // at w[3] to w[5].
    c.setReg(ZELV_PLL_DDRIO, ZELV_PLL_REG_CTRL, 0x00000010u);
    c.soc.trace().setKeep(true);
    c.run([] { ZelvRTSL_PllSetFreq(ZELV_PLL_DDRIO, 0); ZelvRTSL_PllSetFreq(ZELV_PLL_DDRIO, 480000000u); });
    const std::vector<sim::Access> w = c.writes();
    ASSERT_GE(w.size(), 6u);
    EXPECT_EQ(w[0].value, 0x00000030u);   // the power-down
    EXPECT_EQ(w[3].value & 0x30u, 0x00u);
    EXPECT_EQ(w[4].value & 0x30u, 0x10u);
    EXPECT_EQ(w[5].value & 0x30u, 0x00u);
}

TEST(PllProgramming, ZeroPowersDownAndReadsBackZero)
{
    Clocks c;
    UINT32 back = 1;
    c.run([&] {
        startUp();
        // A request of 0 sets PowerDown and clears both record entries, so the later 264 MHz
        // request differs from the record and programs the PLL again.
        ZelvRTSL_PllSetFreq(ZELV_PLL_IDSP, 0);
        back = PLL_GetPllFreq(ZELV_PLL_IDSP);
    });
    EXPECT_EQ(c.reg(ZELV_PLL_IDSP, ZELV_PLL_REG_CTRL) & 0x20u, 0x20u);
    EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_IDSP], 0u);
    EXPECT_EQ(ZelvClkDomainCtrl.fPllVcoFreq[ZELV_PLL_IDSP], 0.0f);
    EXPECT_EQ(back, 0u);
    // Programmed again, it comes back up.
    c.run([] { ZelvRTSL_PllSetIdspClk(264000000u); });
    EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_IDSP], 264000000u);
}

TEST(PllProgramming, RequestsNoSetterMakesStayDefined)
{
    // Within 125 MHz of 2^32 Hz the post-scaler sum wraps; the divider stays 1
    // instead of a division by zero.
    Clocks c;
    c.run([] { ZelvRTSL_PllInit(24000000u, NULL); ZelvRTSL_PllSetFreq(ZELV_PLL_DDRIO, 0xFFFFFFF0u); });
    EXPECT_EQ(c.soc.end(), sim::RunEnd::None);
    ZELV_PLL_COEFF_s coeff = {};
    EXPECT_EQ(ZelvRTSL_CalculatePllCoeff(24000000u, 0, &coeff), 0);
    EXPECT_EQ(ZelvRTSL_CalculatePllCoeff(0, 100000000u, &coeff), 0);
}

// The VCO entry is 24 MHz x (IntProg + 1 + fraction / 2^32), times the reference multiplier,
// divided by the pre-scaler; Sout and the post-scaler then give the output. Sensor: 24 x 28.125 =
// 675 MHz, / 25 = 27 MHz. Without the fraction it is 672 / 25 = 26.88 MHz, with -0.125 it is 669 /
// 25 = 26.76 MHz. The last case is 24 x 128 x 16 = 49152 MHz, more Hz than a UINT32 holds.
TEST(PllReadBack, FrequencyFromTheRegisters)
{
    struct Case {
        const char *what;
        int pll;
        UINT32 ctrl;
        INT32 fraction;
        UINT32 pre, post;
        UINT32 want;
        float vco;   // 1.0f: left as it was
    };
    const Case cases[] = {
        {"fractional", ZELV_PLL_SENSOR, 0x1B040008u, 0x20000000, 0, 0x40, 27000000u, 675e6f},
        {"fraction ignored in integer mode", ZELV_PLL_SENSOR, 0x1B040000u, 0x20000000, 0, 0x40, 26880000u, 672e6f},
        {"negative fraction lowers it", ZELV_PLL_SENSOR, 0x1B040008u, (INT32)0xE0000000u, 0, 0x40, 26760000u, 669e6f},
        {"pre-scaler divides the VCO", ZELV_PLL_AUDIO, 0x1B000000u, 0, 0x10, 0, 336000000u, 336e6f},
        {"reference multiplier and output divider", ZELV_PLL_CORE, 0x09011000u, 0, 0, 0, 240000000u, 480e6f},
        {"bypass gives the reference", ZELV_PLL_CORE, 0x11000004u, 0, 0, 0, 24000000u, 1.0f},
        {"power-down gives 0", ZELV_PLL_CORE, 0x11000020u, 0, 0, 0, 0u, 1.0f},
        {"reset gives 0", ZELV_PLL_CORE, 0x11000010u, 0, 0, 0, 0u, 1.0f},
        {"beyond 32 bits saturates", ZELV_PLL_CORE, 0x7F00F000u, 0, 0, 0, 0xFFFFFFFFu, 49152e6f},
    };
    for (const Case &k : cases) {
        Clocks c;
        c.setReg(k.pll, ZELV_PLL_REG_CTRL, k.ctrl);
        c.setReg(k.pll, ZELV_PLL_REG_FRACTION, (UINT32)k.fraction);
        if (k.pre)
            c.setReg(k.pll, ZELV_PLL_REG_PRESCALER, k.pre);
        if (k.post)
            c.setReg(k.pll, ZELV_PLL_REG_POSTSCALER, k.post);
        // A marker: bypass, power-down and reset give their answer without updating the VCO entry,
        // so it stays 1.
        ZelvClkDomainCtrl.fPllVcoFreq[k.pll] = 1.0f;
        UINT32 got = 0;
        c.run([&] { got = PLL_GetPllFreq(k.pll); });
        EXPECT_EQ(got, k.want) << k.what;
        EXPECT_EQ(ZelvClkDomainCtrl.fPllVcoFreq[k.pll], k.vco) << k.what;
        // PLL_GetPllFreq returns the frequency and updates the VCO entry, but does not store the
        // output.
        EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[k.pll], 0u) << k.what;
    }
}

TEST(PllReadBack, ReferenceSetUpAndGetters)
{
    constexpr UINT32 kUseCommonVo = 0x1D4, kHdmiRefSel = 0xAC, kTvSrc = 0xB8, kAudioExt = 0xA8;
    {   // Same reference: PllRefFreq kept, every clock refreshed.
        Clocks c;
        // Differs from the 24 MHz in place, so it shows whether the call overwrites the
        // references. It survives an equal reference, and the SD clock is then computed from it
        // with multiplier 1.
        ZelvClkDomainCtrl.PllRefFreq[ZELV_PLL_SD] = 12000000u;
        c.run([] { ZelvRTSL_PllSetClkRef(24000000u); });
        EXPECT_EQ(ZelvClkDomainCtrl.PllRefFreq[ZELV_PLL_SD], 12000000u);
        EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_SD], 12000000u);
        EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_ENET], 24000000u);
    }
    {   // New reference: all ten take it before the getters run.
        Clocks c;
        ZelvClkDomainCtrl.PllRefFreq[ZELV_PLL_SD] = 12000000u;
        c.run([] { ZelvRTSL_PllSetClkRef(27000000u); });
        for (int i = 0; i < ZELV_NUM_PLL; ++i)
            EXPECT_EQ(ZelvClkDomainCtrl.PllRefFreq[i], 27000000u) << i;
        EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_SD], 27000000u);
    }
    {   // LCD on the TV clock: the TV clock just recorded, no LCD register read.
        Clocks c;
        c.soc.rct().set(kUseCommonVo, 1);
        c.setReg(ZELV_PLL_HDMI, ZELV_PLL_REG_CTRL, 0x1D000000u);      // 720 MHz
        // The two PLLs would give different answers, so the result shows its source: HDMI at 30 x
        // 24 = 720 MHz, / 10 for the TV clock, is 72 MHz. The TV getter has to run first, as the
        // LCD getter takes the recorded TV clock.
        c.setReg(ZELV_PLL_VOUT_LCD, ZELV_PLL_REG_CTRL, 0x01000000u);  // would give 48 MHz
        c.soc.trace().setKeep(true);
        c.run([] { PLL_GetVoutTvClkFreq(); PLL_GetVoutLcdClkFreq(); });
        EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_VOUT_LCD], 72000000u);
        for (const sim::Access &a : c.soc.trace().accesses())
            EXPECT_NE(a.addr, PllCtrlRegsAddrTable[ZELV_PLL_VOUT_LCD][ZELV_PLL_REG_CTRL]);
        // In the refresh the HDMI entry ends up holding the HDMI output.
        c.run([] { ZelvRTSL_PllSetClkRef(24000000u); });
        EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_VOUT_LCD], 72000000u);
        EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_HDMI], 720000000u);
    }
    {   // External audio clock: 0 when initialised without a configuration.
        Clocks c;
        c.soc.rct().set(kAudioExt, 1);
        c.run([] { ZelvRTSL_PllInit(24000000u, NULL); });
        EXPECT_EQ(ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_AUDIO], 0u);
    }
    {   // External HDMI reference for the TV clock; the HDMI getter puts the reference back.
        Clocks c;
        c.soc.rct().set(kHdmiRefSel, 1);
        c.soc.rct().set(kTvSrc, ZELV_PLL_VA_EXT_LVDS_SCLK);
        ZELV_PLL_EXT_CLK_CONFIG_s cfg = {};
        cfg.AudioFreq = 12288000u;
        // A distinct frequency per source shows which entry was used: the 30 MHz below is index 2.
        for (UINT32 i = 0; i < ZELV_NUM_PLL_VA_EXT_CLK; ++i)
            cfg.VaSrcClkFreq[i] = 10000000u * (i + 1);
        UINT32 tv = 0;
        c.run([&] {
            ZelvRTSL_PllInit(24000000u, &cfg);
            tv = PLL_GetVoutTvClkFreq();
        });
        EXPECT_EQ(std::memcmp(&ZelvClkDomainCtrl.ExtClkConfig, &cfg, sizeof cfg), 0);
        // HDMI Ctrl is 0, so the multiplier is 1 and just the / 10 of the TV path remains. The TV
        // getter leaves 30 MHz as the HDMI reference until the HDMI getter runs.
        EXPECT_EQ(tv, 3000000u);   // 30 MHz / 10
        EXPECT_EQ(ZelvClkDomainCtrl.PllRefFreq[ZELV_PLL_HDMI], 30000000u);
        c.run([] { PLL_GetHdmiClkFreq(); });
        EXPECT_EQ(ZelvClkDomainCtrl.PllRefFreq[ZELV_PLL_HDMI], 24000000u);
        // A second initialisation without a configuration keeps it.
        c.run([] { ZelvRTSL_PllInit(24000000u, NULL); });
        EXPECT_EQ(ZelvClkDomainCtrl.ExtClkConfig.AudioFreq, 12288000u);
    }
}

TEST(PllInit, FractionalModeSplit)
{
    struct Step { int pll; bool fractional; };
    // This is also the order in which initialisation writes the ten Ctrl registers, so a changed
    // order there fails here.
    const Step order[] = {
        {ZELV_PLL_CORTEX, false}, {ZELV_PLL_CORE, false}, {ZELV_PLL_DDRIO, false}, {ZELV_PLL_IDSP, false},
        {ZELV_PLL_SD, false}, {ZELV_PLL_AUDIO, true}, {ZELV_PLL_ENET, true}, {ZELV_PLL_SENSOR, true},
        {ZELV_PLL_HDMI, true}, {ZELV_PLL_VOUT_LCD, true},
    };
    // Each Ctrl starts in the other mode, with other bits set that must stay.
    Clocks c;
    // Starting in the opposite mode forces one write per PLL. Bit 0x8 is the mode, and 0x01000004
    // holds the bits to keep: a fractional PLL must go from 0x01000004 to 0x0100000C, an integer
    // one the other way.
    for (const Step &s : order)
        c.setReg(s.pll, ZELV_PLL_REG_CTRL, s.fractional ? 0x01000004u : 0x0100000Cu);
    c.soc.trace().setKeep(true);
    c.run([] { ZelvRTSL_PllInit(24000000u, NULL); });
    std::vector<sim::Access> w = c.writes();
    ASSERT_EQ(w.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(w[i].addr, PllCtrlRegsAddrTable[order[i].pll][ZELV_PLL_REG_CTRL]) << i;
        EXPECT_EQ(w[i].value, order[i].fractional ? 0x0100000Cu : 0x01000004u) << i;
    }
}
