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

Soc::Soc(Memory &mem) : mem_(mem), bus_(*this)
{
    rct_ = std::make_unique<RegFile>("clock/reset controller", 0x01000000u);
    bus_.attach(0xEC000000u, rct_->size(), rct_.get());
    flash_ = std::make_unique<FlashCtrl>(*this);
    flash_->attach(bus_);
    l2c_ = std::make_unique<L2Cache>(*this);
    bus_.attach(L2Cache::kBase, L2Cache::kSize, l2c_.get());
}

Soc::~Soc()
{
    if (current() == this)
        setCurrent(nullptr);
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
        ++cpu_.isbCount;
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
