// Pins: set-up from the board table, alternate functions, the interrupt
// controller hooks and the GPIO group handlers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SocRig.h"
#include "ZelvBSP_GPIO.h"
#include "ZelvRTSL_GPIO.h"
#include "ZelvRTSL_VIC.h"

namespace {

// The pin and interrupt tables as loaded (the rig's reset), the trace kept.
struct Pins : zelvtest::SocRig {
    // trace() can return only accesses that were kept, so recording is switched on before any call
    // runs.
    Pins() : SocRig(0) { soc.trace().setKeep(true); }
    // Hides the rig's run and adds the check that the simulation ended normally, so a trace taken
    // afterwards does not come from a run that broke off unnoticed.
    void run(const std::function<void()> &calls)
    {
        EXPECT_EQ(SocRig::run(calls), sim::RunEnd::None) << soc.endMessage();
    }
    std::vector<std::string> trace()
    {
        std::vector<std::string> out;
        for (const sim::Access &a : soc.trace().accesses())
            out.push_back(sim::formatAccess(a));
        return out;
    }
};

// Uses the same formatter as Pins::trace(), so expected and recorded accesses can be compared as
// plain strings.
std::string acc(char rw, UINT32 addr, UINT32 value)
{
    return sim::formatAccess({rw == 'W', addr, value});
}

// The GPIO blocks are not evenly spaced and need a table. The multiplexer, pull and drive-strength
// registers are reached by a stride per group instead: 12, 4 and 8 bytes.
constexpr UINT32 kGpio[4] = {0xE8009000u, 0xE800A000u, 0xE800E000u, 0xE8010000u};
constexpr UINT32 kMux = 0xE8016000u, kPullEn = 0xE8015080u, kPullDir = 0xE8015094u, kDs = 0xEC170314u;
constexpr UINT32 kVic0 = 0xE0003000u;

// Filled by recordPin and never reset by the rig, so a test has to clear it before use.
std::vector<ZELV_GPIO_PIN_ID_e> g_served;
void recordPin(ZELV_GPIO_PIN_ID_e id) { g_served.push_back(id); }
// Never called; only its address matters, as a handler that differs from the GPIO ones.
void otherIsr(int) {}

} // namespace

TEST(GpioInit, BoardTableWritesInOrder)
{
    Pins p;
    p.run([] { ZelvRTSL_GpioInit(&GpioPinGrpConfig); });

    // One row of the board table as the set-up writes it.
    struct Row { UINT32 f0, f1, f2, dir, mask, state, pullEn, pullSel, ds0, ds1; };
    const Row rows[4] = {
        {0xF800001Fu, 0x00878000u, 0x07000000u, 0x000842E0u, 0xFFFFFFFFu, 0x000842E0u, 0x02300080u, 0x00300000u, 0xFFFFFFFFu, 0},
        {0x003FFFFFu, 0xFF800000u, 0, 0x00400000u, 0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu, 0x0000001Cu},
        {0xFE000000u, 0x01FFFFFFu, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu, 0},
        {0x0003FFFFu, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu, 0},
    };
    // Interrupt id of each group, where its priority lands, and the
    // priority word after the write.
    struct Irq { UINT32 id, prioAddr, prioBefore, prioAfter, enBefore; };
    // Priorities are 5-bit fields, six to a word, starting at offset 0x74. Id 11 is word 1, field
    // 5, so 11 << 25 = 0x16000000 joins the 0x00A00000 left by id 10. The enable register reads
    // back the last number written, which is why enBefore is the id of the group before.
    const Irq irqs[4] = {
        {10, kVic0 + 0x78, 0, 0x00A00000u, 0},
        {11, kVic0 + 0x78, 0x00A00000u, 0x16A00000u, 10},
        {30, kVic0 + 0x88, 0, 0x0000001Eu, 11},
        {29, kVic0 + 0x84, 0, 0x3A000000u, 30},
    };
    std::vector<std::string> want;
    for (int g = 0; g < 4; ++g) {
        const Row &r = rows[g];
        const Irq &q = irqs[g];
        const UINT32 b = kGpio[g], m = kMux + 12u * g;
        // The order carries the meaning. All three function planes are written before the pulse at
        // 0xF0 that makes the multiplexer take them, and the interrupt is enabled last, once its
        // priority, trigger and handler are in place.
        const std::vector<std::string> steps = {
            acc('R', b + 0x2C, 0), acc('W', b + 0x2C, 1),
            acc('W', m, r.f0), acc('W', m + 4, r.f1), acc('W', m + 8, r.f2),
            acc('R', kMux + 0xF0, 0), acc('W', kMux + 0xF0, 1), acc('R', kMux + 0xF0, 1), acc('W', kMux + 0xF0, 0),
            acc('W', b + 0x04, r.dir), acc('W', b + 0x28, r.mask), acc('W', b + 0x00, r.state),
            acc('W', kPullEn + 4u * g, r.pullEn), acc('W', kPullDir + 4u * g, r.pullSel),
            acc('W', kDs + 8u * g, r.ds0), acc('W', kDs + 8u * g + 4, r.ds1),
            acc('W', b + 0x24, 0xFFFFFFFFu),
            // hook: priority = id, re-prioritise pulse, high-level trigger
            acc('R', q.prioAddr, q.prioBefore), acc('W', q.prioAddr, q.prioAfter),
            acc('R', kVic0 + 0x70, 0), acc('W', kVic0 + 0x70, 1), acc('R', kVic0 + 0x70, 1), acc('W', kVic0 + 0x70, 0),
            acc('W', kVic0 + 0x54, q.id), acc('W', kVic0 + 0x64, q.id),
            // enable
            acc('R', kVic0 + 0x44, q.enBefore), acc('W', kVic0 + 0x44, q.id),
        };
        want.insert(want.end(), steps.begin(), steps.end());
    }
    want.push_back(acc('W', 0xE800A018u, 0x2000));
    // This reads 1 because the set-up of group 1 above has already written it.
    want.push_back(acc('R', 0xE800A02Cu, 1));
    want.push_back(acc('W', 0xE800A02Cu, 1));
    EXPECT_EQ(p.trace(), want);

    // The ids are cast to the handler type only so that id and handler fit in one array; they are
    // cast back before indexing and never called.
    const ZELV_VIC_ISR_f hooked[][2] = {{(ZELV_VIC_ISR_f)10, GPIO_Group0Isr}, {(ZELV_VIC_ISR_f)11, GPIO_Group1Isr},
                                        {(ZELV_VIC_ISR_f)30, GPIO_Group2Isr}, {(ZELV_VIC_ISR_f)29, GPIO_Group3Isr}};
    for (const auto &h : hooked)
        EXPECT_EQ(ZelvVIC_IsrTable[(uintptr_t)h[0]], h[1]);
    EXPECT_EQ(ZelvRTSL_GpioCtrl[1].DriveStrength[1], 0x1Cu);
    EXPECT_EQ(ZelvRTSL_GpioIsrCallBack, nullptr);
}

TEST(GpioInit, WithoutTableUsesTheLoadedRecords)
{
    Pins p;
    p.run([] { ZelvRTSL_GpioInit(NULL); });
    // A null argument does not skip the set-up: the records as loaded are written out, with their
    // own planes and with all pins left as inputs.
    const UINT32 planes[4][3] = {{0, 0, 0x07FF0000u}, {0x003FC07Cu, 0x60BFC000u, 0}, {0x06000000u, 0, 0}, {0, 0, 0}};
    for (int g = 0; g < 4; ++g) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.soc.iomux().get(12u * g + 4u * i), planes[g][i]) << g << " " << i;
        EXPECT_EQ(p.soc.gpio(g).get(0x28), 0xFFFFFFFFu) << g;
        EXPECT_EQ(p.soc.gpio(g).get(0x04), 0u) << g;
    }
}

TEST(GpioInit, SecondCallReprogramsButHooksAreRefused)
{
    Pins p;
    p.run([] { ZelvRTSL_GpioInit(&GpioPinGrpConfig); });
    // Stands for a pin handler registered between two set-ups. The second call empties the table,
    // so such handlers have to be registered again.
    ZelvRTSL_GpioCtrl[2].GPIO_IsrTable[5] = recordPin;
    p.soc.trace().clear();
    p.run([] { ZelvRTSL_GpioInit(&GpioPinGrpConfig); });
    EXPECT_EQ(ZelvRTSL_GpioCtrl[2].GPIO_IsrTable[5], nullptr);
    int prioWrites = 0, enables = 0, dirWrites = 0;
    for (const sim::Access &a : p.soc.trace().accesses()) {
        // The range 0x54 to 0x88 spans the trigger and priority registers. None may be written,
        // because each id already has a handler and the hook is refused, yet the enable below is
        // still written once per group.
        prioWrites += a.write && a.addr >= kVic0 + 0x54 && a.addr <= kVic0 + 0x88;
        enables += a.write && a.addr == kVic0 + 0x44;
        for (UINT32 b : kGpio)
            dirWrites += a.write && a.addr == b + 0x04;
    }
    EXPECT_EQ(prioWrites, 0);
    EXPECT_EQ(enables, 4);
    EXPECT_EQ(dirWrites, 4);
}

TEST(GpioAltFunc, SwitchesOnePin)
{
    struct Case {
        const char *what;
        UINT32 id;
        int want;
        UINT32 group, bit, planes;   // planes: function bits 0..2 expected at the pin
    };
    // The top digit is the function and the low 12 bits are the pin. 0x2036 is pin 54 = 32 + 22,
    // so group 1, bit 22, function 2. Only three function bits exist, so 9 acts as 1. Pin 113 is
    // the last one, and 114 is refused.
    const Case cases[] = {
        {"UART0 RX", 0x1027, 0, 1, 7, 1},
        {"UART0 TX", 0x1028, 0, 1, 8, 1},
        {"NAND write protect", 0x2036, 0, 1, 22, 2},
        {"last pin", 0x4071, 0, 3, 17, 4},
        {"function 9 acts as 1", 0x9027, 0, 1, 7, 1},
        {"plain GPIO", 0x0005, 0, 0, 5, 0},
        {"pin 114", 0x1072, -1, 0, 0, 0},
        {"pin 0xFFF", 0x1FFF, -1, 0, 0, 0},
    };
    for (const Case &k : cases) {
        Pins p;
        for (int g = 0; g < 4; ++g) {
            p.soc.gpio(g).set(0x28, 0xFFFFFFFFu);
            // Alternating bits give every pin neighbours of both values, so a write that disturbs
            // another pin shows up whichever way it changes.
            for (int i = 0; i < 3; ++i)
                p.soc.iomux().set(12u * g + 4u * i, 0xAAAAAAAAu);
        }
        int r = 1;
        p.run([&] { r = ZelvRTSL_GpioConfigAltFunc((ZELV_GPIO_PIN_ID_e)k.id); });
        EXPECT_EQ(r, k.want) << k.what;
        if (k.want < 0) {
            // The pin number must be checked before the first register access, so a refused id
            // leaves the trace empty.
            EXPECT_TRUE(p.soc.trace().accesses().empty()) << k.what;
            continue;
        }
        const UINT32 bit = 1u << k.bit;
        // The mask bit is cleared whatever the function is, including function 0, plain GPIO.
        EXPECT_EQ(p.soc.gpio(k.group).get(0x28), ~bit) << k.what;
        for (int i = 0; i < 3; ++i) {
            UINT32 expect = (0xAAAAAAAAu & ~bit) | (((k.planes >> i) & 1u) ? bit : 0u);
            EXPECT_EQ(p.soc.iomux().get(12u * k.group + 4u * i), expect) << k.what << " plane " << i;
        }
        // the multiplexer takes the planes on a pulse of RegCtrl.Enable
        const std::vector<std::string> t = p.trace();
        // A read and a write for the mask, the same for each of the three planes, then the four
        // accesses of the pulse: 2 + 6 + 4 = 12. The pulse must come last, at entries 8 to 11.
        ASSERT_EQ(t.size(), 12u) << k.what;
        EXPECT_EQ(t[9], acc('W', kMux + 0xF0, 1)) << k.what;
        EXPECT_EQ(t[11], acc('W', kMux + 0xF0, 0)) << k.what;
    }
}

TEST(Vic, HookChecksAndTriggerKinds)
{
    {   // A second hook, a null handler and an id above 95 are refused with nothing written.
        Pins p;
        int first = 1, again = 1, null = 1, high = 1;
        p.run([&] { first = ZelvRTSL_VicIsrHook((ZELV_VIC_INT_ID_e)40, 7, ZELV_VIC_INT_RISING_EDGE_TRIGGER, otherIsr); });
        // Anything the three refused hooks write would raise the count above this value.
        const size_t after = p.soc.trace().accesses().size();
        p.run([&] {
            again = ZelvRTSL_VicIsrHook((ZELV_VIC_INT_ID_e)40, 9, ZELV_VIC_INT_HIGH_LEVEL_TRIGGER, GPIO_Group0Isr);
            null = ZelvRTSL_VicIsrHook((ZELV_VIC_INT_ID_e)41, 9, ZELV_VIC_INT_HIGH_LEVEL_TRIGGER, NULL);
            high = ZelvRTSL_VicIsrHook((ZELV_VIC_INT_ID_e)96, 9, ZELV_VIC_INT_HIGH_LEVEL_TRIGGER, otherIsr);
        });
        EXPECT_EQ(first, 0);
        EXPECT_EQ(again, -1);
        EXPECT_EQ(null, -1);
        EXPECT_EQ(high, -1);
        EXPECT_EQ(p.soc.trace().accesses().size(), after);
        EXPECT_EQ(ZelvVIC_IsrTable[40], otherIsr);
        EXPECT_EQ(ZelvVIC_IsrTable[41], nullptr);
        EXPECT_EQ(p.soc.vic(1).get(0x78), 7u << 10);   // id 40: bank 1, number 8
    }
    struct Kind { UINT32 kind; std::vector<UINT32> regs; };
    // Level triggers start at 0x54 and edge triggers at 0x58. A single edge also writes 0x60 and
    // then a polarity register, 0x64 or 0x68, while both edges write 0x5C and need no polarity. An
    // unknown kind writes nothing and still returns 0.
    const Kind kinds[] = {
        {ZELV_VIC_INT_HIGH_LEVEL_TRIGGER, {0x54, 0x64}},
        {ZELV_VIC_INT_LOW_LEVEL_TRIGGER, {0x54, 0x68}},
        {ZELV_VIC_INT_RISING_EDGE_TRIGGER, {0x58, 0x60, 0x64}},
        {ZELV_VIC_INT_FALLING_EDGE_TRIGGER, {0x58, 0x60, 0x68}},
        {ZELV_VIC_INT_BOTH_EDGE_TRIGGER, {0x58, 0x5C}},
        {5, {}},
    };
    for (const Kind &k : kinds) {
        Pins p;
        int r = 1;
        p.run([&] { r = ZelvCSL_VicIntConfig((ZELV_VIC_INT_ID_e)77, (ZELV_VIC_INT_CONFIG_e)k.kind); });
        EXPECT_EQ(r, 0);
        std::vector<std::string> want;
        for (UINT32 off : k.regs)
            want.push_back(acc('W', 0xE001C000u + off, 13));   // id 77: bank 2, number 13
        EXPECT_EQ(p.trace(), want) << k.kind;
    }
}

TEST(Vic, EnableWritesTheNumberIntoItsBank)
{
    Pins p;
    // The preset shows that only the number field changes: id 95 is bank 2, number 31, so 0x1F
    // goes into the low bits and 0xABCDEF00 is kept above it. Id 96 is out of range and adds no
    // access.
    p.soc.vic(2).set(0x44, 0xABCDEF00u);
    int r95 = 1, r96 = 1;
    p.run([&] {
        r95 = ZelvRTSL_VicIntEnable((ZELV_VIC_INT_ID_e)95);
        r96 = ZelvRTSL_VicIntEnable((ZELV_VIC_INT_ID_e)96);
    });
    EXPECT_EQ(r95, 0);
    EXPECT_EQ(r96, -1);
    const std::vector<std::string> want = {acc('R', 0xE001C044u, 0xABCDEF00u), acc('W', 0xE001C044u, 0xABCDEF1Fu)};
    EXPECT_EQ(p.trace(), want);
}

TEST(GpioIrq, GroupHandlerServesTheLowestPendingPin)
{
    Pins p;
    p.run([] { ZelvRTSL_GpioInit(&GpioPinGrpConfig); });
    ZelvRTSL_GpioCtrl[2].GPIO_IsrTable[3] = recordPin;
    ZelvRTSL_GpioCtrl[2].GPIO_IsrTable[7] = recordPin;
    g_served.clear();
    p.soc.gpio(2).set(0x20, 0x88);   // IntStatus: pins 3 and 7 of group 2
    p.soc.gpio(2).set(0x24, 0x100);
    p.soc.trace().clear();
    // Enters through the interrupt table, which also proves that the set-up hooked the group 2
    // handler.
    p.run([] { ZelvVIC_IsrTable[ZELV_VIC_INT_ID30_GPIO2](ZELV_VIC_INT_ID30_GPIO2); });
    EXPECT_EQ(g_served, std::vector<ZELV_GPIO_PIN_ID_e>{(ZELV_GPIO_PIN_ID_e)(64 + 3)});
    // The status is read once for each pin tried, so pin 3 is found on the fourth read. Its bit is
    // then merged into register 0x24, 0x100 | 0x08 = 0x108. Pin 7 is left for a later call, as one
    // call serves one pin.
    const std::vector<std::string> want = {
        acc('R', 0xE800E020u, 0x88), acc('R', 0xE800E020u, 0x88), acc('R', 0xE800E020u, 0x88),
        acc('R', 0xE800E020u, 0x88), acc('R', 0xE800E024u, 0x100), acc('W', 0xE800E024u, 0x108)};
    EXPECT_EQ(p.trace(), want);

    // Nothing pending: 32 reads, no write.
    p.soc.gpio(3).set(0x20, 0);
    p.soc.trace().clear();
    p.run([] { GPIO_Group3Isr(29); });
    EXPECT_EQ(p.soc.trace().accesses().size(), 32u);
    for (const sim::Access &a : p.soc.trace().accesses())
        EXPECT_FALSE(a.write);
}
