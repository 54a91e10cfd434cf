#include "HostRun.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostDma.h"
#include "ZelvCpu.h"
#include "ZelvReg.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZELV_HOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELV_HOST_ASAN 1
#endif
#endif
#if defined(ZELV_HOST_ASAN)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

std::jmp_buf *g_exit = nullptr;

// The stack the firmware runs on: a block of the DMA arena, so that what the
// firmware keeps on its stack and hands to DMA (the partition table, the meta
// record) lies where the model reaches it, whatever stack the caller has.
// 2 MiB: the target gives main 32 KiB, but here the model's own work (BCH
// decoding, formatting) runs on it too, and the sanitizers widen frames.
constexpr size_t kFirmwareStackSize = 2u << 20;

static_assert(sizeof(void *) == 4, "the trampoline below is for the 32-bit x86 host build");

void *g_stackBase = nullptr;
bool g_onFirmwareStack = false;

// What crosses to the firmware's stack, and the caller's stack for the
// sanitizer's record of which stack is in use.
struct Crossing {
    const std::function<void()> *body;
    const void *callerBottom;
    size_t callerSize;
};

void firmwareStackEntry(void *arg)
{
    Crossing *c = static_cast<Crossing *>(arg);
#if defined(ZELV_HOST_ASAN)
    __sanitizer_finish_switch_fiber(nullptr, &c->callerBottom, &c->callerSize);
#endif
    (*c->body)();
#if defined(ZELV_HOST_ASAN)
    // Its frames on this stack are done with for good.
    __sanitizer_start_switch_fiber(nullptr, c->callerBottom, c->callerSize);
#endif
}

} // namespace

// Calls fn(arg) with the stack pointer at top (16-byte aligned for the call)
// and returns on the caller's stack once fn returns.
extern "C" void ZelvHost_CallOnStack(void *top, void (*fn)(void *), void *arg);
asm(R"(
    .text
    .p2align 4
    .globl ZelvHost_CallOnStack
    .type ZelvHost_CallOnStack, @function
ZelvHost_CallOnStack:
    .cfi_startproc
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    movl 8(%ebp), %eax
    movl 12(%ebp), %ecx
    movl 16(%ebp), %edx
    movl %eax, %esp
    andl $-16, %esp
    subl $12, %esp
    pushl %edx
    call *%ecx
    movl %ebp, %esp
    popl %ebp
    .cfi_def_cfa %esp, 4
    ret
    .cfi_endproc
    .size ZelvHost_CallOnStack, .-ZelvHost_CallOnStack
)");

namespace {

// Runs body on the firmware's stack (in place when already on it).
void onFirmwareStack(const std::function<void()> &body)
{
    if (g_onFirmwareStack) {
        body();
        return;
    }
    if (!g_stackBase) {
        g_stackBase = zelvhost::dmaAlloc(kFirmwareStackSize, 4096);
        if (!g_stackBase) {
            std::fprintf(stderr, "no room in the DMA arena for the firmware's stack\n");
            std::abort();
        }
    }
    Crossing c{&body, nullptr, 0};
    g_onFirmwareStack = true;
#if defined(ZELV_HOST_ASAN)
    void *fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, g_stackBase, kFirmwareStackSize);
#endif
    ZelvHost_CallOnStack(static_cast<uint8_t *>(g_stackBase) + kFirmwareStackSize, firmwareStackEntry, &c);
#if defined(ZELV_HOST_ASAN)
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    g_onFirmwareStack = false;
}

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
    sim::setCurrent(&s);
    // The end of a run jumps back to here, on the same stack.
    onFirmwareStack([&] {
        std::jmp_buf here;
        g_exit = &here;
        if (setjmp(here) == 0)
            body();
        g_exit = prevExit;
    });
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
