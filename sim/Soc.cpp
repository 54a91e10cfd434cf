#include "Soc.h"

#include "SimFio.h"
#include "SimL2c.h"

#include <cstdarg>

namespace sim {

const char *runEndName(RunEnd e)
{
    switch (e) {
    case RunEnd::None: return "running";
    case RunEnd::JumpToZero: return "jump to address 0";
    case RunEnd::PowerCut: return "power cut";
    case RunEnd::ModelError: return "model error";
    case RunEnd::Budget: return "budget exhausted";
    case RunEnd::Halt: return "firmware halted";
    case RunEnd::CpuFault: return "CPU fault";
    }
    return "?";
}

// Bases of the GPIO groups and the interrupt controller banks.
static const uint32_t kGpioBase[4] = {0xE8009000u, 0xE800A000u, 0xE800E000u, 0xE8010000u};
static const uint32_t kVicBase[3] = {0xE0003000u, 0xE0010000u, 0xE001C000u};

// The registers of the plain blocks, as their register layouts give them.
// Clock and reset controller: the PLLs' control, fraction and scaler words,
// the UART divider, soft reset, the clock selects and the pad drive strengths.
static constexpr RegSpan kRctRegs[] = {
    {0x000, 2, false}, {0x024, 4, false}, {0x038, 1, false}, {0x04C, 1, false}, {0x054, 4, false},
    {0x074, 1, false}, {0x0A4, 3, false}, {0x0B4, 2, false}, {0x0C0, 5, false}, {0x0D8, 5, false},
    {0x100, 6, false}, {0x11C, 3, false}, {0x12C, 1, false}, {0x13C, 2, false}, {0x150, 2, false},
    {0x164, 2, false}, {0x170, 1, false}, {0x1D4, 1, false}, {0x1F4, 1, false}, {0x25C, 1, false},
    {0x264, 4, false}, {0x314, 8, false}, {0x4AC, 4, false}, {0x520, 4, false}, {0x534, 1, false},
};
// A GPIO group: twelve words, the one at 0x18 included (the set-up writes it).
static constexpr RegSpan kGpioRegs[] = {{0x00, 12, false}};
// Pin multiplexer: three planes for each of the four groups, then RegCtrl.
static constexpr RegSpan kIomuxRegs[] = {{0x00, 12, false}, {0xF0, 1, false}};
// RTC/PWC from 0xE8015020: the pull enables and the pull directions.
static constexpr RegSpan kRtcRegs[] = {{0x60, 4, false}, {0x74, 4, false}};
// An interrupt controller bank: every word but the one at 0x34.
static constexpr RegSpan kVicRegs[] = {{0x00, 13, false}, {0x38, 23, false}};

Soc::Soc(Memory &mem)
    : mem_(mem), bus_(*this), rct_("clock/reset controller", 0x538u, kRctRegs),
      gpio_{{"GPIO group 0", 0x30u, kGpioRegs}, {"GPIO group 1", 0x30u, kGpioRegs}, {"GPIO group 2", 0x30u, kGpioRegs},
            {"GPIO group 3", 0x30u, kGpioRegs}},
      iomux_("pin multiplexer", 0xF4u, kIomuxRegs), rtc_("RTC/PWC pull registers", 0x84u, kRtcRegs),
      vic_{{"VIC bank 0", 0x94u, kVicRegs}, {"VIC bank 1", 0x94u, kVicRegs}, {"VIC bank 2", 0x94u, kVicRegs}}
{
    bus_.attach(0xEC170000u, rct_.size(), &rct_);
    bus_.attach(Uart::kBase, Uart::kWindowSize, &uart0_);
    for (uint32_t g = 0; g < 4; ++g)
        bus_.attach(kGpioBase[g], gpio_[g].size(), &gpio_[g]);
    bus_.attach(0xE8016000u, iomux_.size(), &iomux_);
    bus_.attach(0xE8015020u, rtc_.size(), &rtc_);
    for (uint32_t b = 0; b < 3; ++b)
        bus_.attach(kVicBase[b], vic_[b].size(), &vic_[b]);
    flash_ = std::make_unique<FlashCtrl>(*this);
    flash_->attach(bus_);
    l2c_ = std::make_unique<L2Cache>(*this);
    bus_.attach(L2Cache::kBase, L2Cache::kWindowSize, l2c_.get());
}

Soc::~Soc()
{
    if (current() == this)
        setCurrent(nullptr);
}

// The core and Cortex PLLs have no pre- or post-scaler.
void Soc::deriveClocks()
{
    constexpr uint32_t kCoreCtrl = 0x000, kCoreFraction = 0x004, kCortexCtrl = 0x264, kCortexFraction = 0x268;
    coreHz_ = pllOutputHz(rct_.get(kCoreCtrl), rct_.get(kCoreFraction), 0, 0, kRefClockHz) / 2;
    cortexHz_ = pllOutputHz(rct_.get(kCortexCtrl), rct_.get(kCortexFraction), 0, 0, kRefClockHz);
    clocksAt_ = rct_.writes();
}

double Soc::coreClockHz()
{
    if (clocksAt_ != rct_.writes())
        deriveClocks();
    return coreHz_;
}

double Soc::cortexClockHz()
{
    if (clocksAt_ != rct_.writes())
        deriveClocks();
    return cortexHz_;
}

void Soc::cacheOp(int op, uint32_t operand)
{
    ++cpu_.cacheOpCount;
    if (cpu_.keepCacheOps)
        cpu_.cacheOps.push_back({op, operand});
}

void Soc::barrier(int kind)
{
    if (kind == 0)
        ++cpu_.dsbCount;
    else
        modelError("barrier of kind %d, which the CPU does not have", kind);
}

void Soc::consoleOut(uint8_t byte)
{
    transcript_.push_back(static_cast<char>(byte));
    if (echo_) {
        std::fputc(byte, echo_);
        if (byte == '\n')
            std::fflush(echo_);
    }
}

void Soc::stop(RunEnd why, const std::string &message)
{
    if (end_ != RunEnd::None)
        return;
    end_ = why;
    endMessage_ = message;
    if (echo_)
        std::fflush(echo_);
}

void Soc::modelError(const char *fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    stop(RunEnd::ModelError, buf);
}

void Soc::countAccess()
{
    ++accesses_;
    if (accessBudget_ && accesses_ > accessBudget_)
        stop(RunEnd::Budget, "register access budget of " + std::to_string(accessBudget_) + " exhausted (a poll that never ends?)");
}

static Soc *g_current = nullptr;
Soc *current() { return g_current; }
void setCurrent(Soc *soc) { g_current = soc; }

} // namespace sim
