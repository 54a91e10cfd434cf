#include "HostRun.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ZelvCpu.h"
#include "ZelvReg.h"

namespace {

std::jmp_buf *g_exit = nullptr;

sim::Soc &soc()
{
    sim::Soc *s = sim::current();
    if (!s) {
        std::fprintf(stderr, "firmware touched the SoC with no model attached\n");
        std::abort();
    }
    return *s;
}

// Called after every model interaction: once the run has ended, control
// never goes back into the firmware.
void leaveIfStopped(sim::Soc &s)
{
    if (!s.stopped())
        return;
    if (g_exit)
        std::longjmp(*g_exit, 1);
    std::fprintf(stderr, "run ended outside a run: %s: %s\n", sim::runEndName(s.end()), s.endMessage().c_str());
    std::abort();
}

} // namespace

namespace zelvhost {

sim::RunEnd run(sim::Soc &s, const std::function<void()> &body)
{
    sim::Soc *prevSoc = sim::current();
    std::jmp_buf *prevExit = g_exit;
    std::jmp_buf here;
    sim::setCurrent(&s);
    g_exit = &here;
    if (setjmp(here) == 0)
        body();
    g_exit = prevExit;
    sim::setCurrent(prevSoc);
    return s.end();
}

} // namespace zelvhost

extern "C" {

UINT32 ZelvHost_BusRead32(UINT32 addr)
{
    sim::Soc &s = soc();
    UINT32 v = s.bus().read32(addr);
    leaveIfStopped(s);
    return v;
}

void ZelvHost_BusWrite32(UINT32 addr, UINT32 value)
{
    sim::Soc &s = soc();
    s.bus().write32(addr, value);
    leaveIfStopped(s);
}

void ZelvHost_Halt(const char *file, int line)
{
    sim::Soc &s = soc();
    s.stop(sim::RunEnd::Halt, std::string("firmware halted at ") + file + ":" + std::to_string(line));
    leaveIfStopped(s);
    std::abort();
}

void ZelvHost_CpuJump(UINT32 addr)
{
    sim::Soc &s = soc();
    if (addr == 0)
        s.stop(sim::RunEnd::JumpToZero, "jump to address 0");
    else
        s.modelError("jump to 0x%08X", addr);
    leaveIfStopped(s);
    std::abort();
}

UINT32 ZelvHost_CpuReadSctlr(void) { return soc().cpu().sctlr; }

void ZelvHost_CpuDcacheOp(int op, UINT32 operand)
{
    sim::Soc &s = soc();
    s.cacheOp(op, operand);
    leaveIfStopped(s);
}

void ZelvHost_CpuBarrier(int kind)
{
    sim::Soc &s = soc();
    s.barrier(kind);
    leaveIfStopped(s);
}

} // extern "C"
