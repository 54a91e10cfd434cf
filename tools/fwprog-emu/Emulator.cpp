/*
 * Runs a target image on Unicorn's Cortex-A9, with the peripheral windows handed to a simulated
 * SoC. The DRAM is one host buffer mapped into the engine, so hooks can read code straight from
 * it. Hooks run inside the library: they record the first fault or a thrown exception, ask the
 * engine to stop, and leave the verdict to run. After the engine returns, run rethrows a stored
 * exception or picks one end reason, and tells the SoC of it unless a stop address was merely
 * reached. An image has to be loaded before run, and its code map set before a run that overrides
 * MPIDR.
 */
#include "Emulator.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace emu {

namespace {

// Exception numbers Unicorn reports for ARM.
enum : uint32_t {
    kExcpUndef = 1,
    kExcpSwi = 2,
    kExcpPrefetchAbort = 3,
    kExcpDataAbort = 4,
    kExcpIrq = 5,
    kExcpFiq = 6,
    kExcpBkpt = 7,
};

// MPIDR reads (mrc p15, 0, Rt, c0, c0, 5, always executed) are replaced by
// this supervisor call, whose low four bits name Rt, when a run asks for a
// core other than the one Unicorn reports.
constexpr uint32_t kMrcMpidrMask = 0xFFFF0FFFu;
constexpr uint32_t kMrcMpidr = 0xEE100FB0u;
constexpr uint32_t kMpidrSvc = 0xEF4D5000u;

constexpr uint32_t kWfiMask = 0x0FFFFFFFu;
constexpr uint32_t kWfi = 0x0320F003u;
// b <label>, always executed: a signed 24-bit word offset from the PC + 8.
constexpr uint32_t kBranchMask = 0xFF000000u;
constexpr uint32_t kBranchAlways = 0xEA000000u;

// The left shift drops the opcode byte and the signed right shift leaves the word offset times
// four. For 0xEAFFFFFE that is -8, which cancels the PC's lead of 8: a branch to itself.
uint32_t branchTarget(uint32_t at, uint32_t insn) { return at + 8 + static_cast<uint32_t>(int32_t(insn << 8) >> 6); }

std::string hex32(uint64_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08" PRIX32, static_cast<uint32_t>(v));
    return buf;
}

// The emulator library sets itself up on the first mapping. When it cannot
// allocate its translation buffer there, it says so in a line of its own and
// ends the process with status 1, a FAIL verdict's. Meanwhile, therefore,
// what it writes to standard error goes to a memory file: should the process
// end during the set-up, one line names the program and the cause and the
// status is 3, running out of memory's; else it is passed on as written.
int g_setupLines = -1;   // the memory file while the library sets itself up
int g_stderr = -1;       // standard error meanwhile

// Reads by explicit offset, because standard error shares this file's position while redirected;
// moving it would make later lines land in the wrong place.
std::string setupLines()
{
    std::string text;
    char buf[512];
    ssize_t n;
    for (off_t at = 0; (n = pread(g_setupLines, buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, size_t(n));
    return text;
}

// Runs at every normal process exit and does nothing unless the set-up is still under way.
// Standard error is restored first, so that the report reaches the user and not the memory file.
void endedInSetUp()
{
    if (g_setupLines < 0)
        return;
    std::string said = setupLines();
    dup2(g_stderr, STDERR_FILENO);
    std::replace(said.begin(), said.end(), '\n', ' ');
    while (!said.empty() && said.back() == ' ')
        said.pop_back();
    const bool memory = said.find("allocate") != std::string::npos;
    // _Exit need not flush the streams, so standard output is flushed by hand. An exit handler may
    // not call exit again, and _Exit also fixes the status at 3.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: the emulator could not set itself up (%s)\n", program_invocation_short_name,
                 memory ? "out of memory" : "internal error", said.empty() ? "it ended the program" : said.c_str());
    std::_Exit(3);
}

// Maps the DRAM with standard error captured. The capture is optional: if the exit handler, the
// memory file or the copy of standard error cannot be had, the mapping goes ahead with messages
// unredirected.
uc_err setUp(uc_engine *uc, uint8_t *dram)
{
    // A static, so the handler is registered once however many emulators are created.
    static const bool watched = std::atexit(endedInSetUp) == 0;
    int lines = watched ? memfd_create("emulator set-up", MFD_CLOEXEC) : -1;
    int saved = lines >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (saved >= 0 && dup2(lines, STDERR_FILENO) >= 0) {
        g_setupLines = lines;
        g_stderr = saved;
    }
    uc_err err = uc_mem_map_ptr(uc, 0, kDramSize, UC_PROT_ALL, dram);
    if (g_setupLines >= 0) {
        std::string said = setupLines();
        dup2(g_stderr, STDERR_FILENO);
        // Disarms the exit handler: from here an ordinary exit must keep its own status.
        g_setupLines = -1;
        if (!said.empty())
            std::fputs(said.c_str(), stderr);
    }
    if (saved >= 0)
        close(saved);
    if (lines >= 0)
        close(lines);
    return err;
}

uc_engine *openCpu(uint8_t *dram)
{
    uc_engine *uc = nullptr;
    if (uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc) != UC_ERR_OK)
        throw std::runtime_error("cannot open the ARM emulator");
    // The model has to be chosen before the first mapping, which is when the library builds the
    // CPU.
    if (uc_ctl_set_cpu_model(uc, UC_CPU_ARM_CORTEX_A9) != UC_ERR_OK) {
        uc_close(uc);
        throw std::runtime_error("the emulator has no Cortex-A9 model");
    }
    if (setUp(uc, dram) != UC_ERR_OK) {
        uc_close(uc);
        throw std::runtime_error("cannot map the emulated DRAM");
    }
    return uc;
}

} // namespace

Emulator::Emulator()
    : dram_(std::make_unique<uint8_t[]>(kDramSize)), uc_(openCpu(dram_.get())), mem_(uc_, kDramSize), soc_(mem_)
{
    // Unicorn keeps a pointer to each element, so the vector must not reallocate while it fills;
    // the reservation covers every window.
    windows_.reserve(sizeof sim::kPeripheralWindows / sizeof sim::kPeripheralWindows[0]);
    for (const sim::Window &w : sim::kPeripheralWindows) {
        windows_.push_back({this, w.base});
        Window *ctx = &windows_.back();
        if (uc_mmio_map(uc_, w.base, w.size, mmioRead, ctx, mmioWrite, ctx) != UC_ERR_OK)
            throw std::runtime_error("cannot map the peripheral window at " + hex32(w.base));
    }
    uc_hook h;
    // A begin of 1 above an end of 0 is Unicorn's way of asking for a hook on all addresses.
    uc_hook_add(uc_, &h, UC_HOOK_BLOCK, reinterpret_cast<void *>(onBlock), this, 1, 0);
    uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void *>(onInterrupt), this, 1, 0);
    uc_hook_add(uc_, &h, UC_HOOK_INSN_INVALID, reinterpret_cast<void *>(onInvalidInsn), this, 1, 0);
    uc_hook_add(uc_, &h, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void *>(onUnmapped), this, 1, 0);
}

Emulator::~Emulator()
{
    // Closed in the destructor's body, while the members still live: the engine's memory is the
    // dram_ buffer.
    uc_close(uc_);
}

bool Emulator::load(const std::vector<uint8_t> &image)
{
    if (image.empty() || image.size() > kMaxImageSize)
        return false;
    if (uc_mem_write(uc_, kLoadAddr, image.data(), image.size()) != UC_ERR_OK)
        return false;
    imageSize_ = static_cast<uint32_t>(image.size());
    return true;
}

uint32_t Emulator::reg(int ucReg)
{
    uint32_t v = 0;
    uc_reg_read(uc_, ucReg, &v);
    return v;
}

bool Emulator::readMem(uint32_t addr, void *dst, size_t len) { return mem_.read(addr, dst, len); }
bool Emulator::writeMem(uint32_t addr, const void *src, size_t len) { return mem_.store(addr, src, len); }

// Keeps only the first fault, since later ones tend to be consequences of it. It may also be
// called before the engine starts; run then skips the start.
void Emulator::fault(sim::RunEnd why, const std::string &msg)
{
    if (faultEnd_ == sim::RunEnd::None) {
        faultEnd_ = why;
        faultMsg_ = msg;
    }
    uc_emu_stop(uc_);
}

// Stores the exception because it must not unwind through the library's C frames; run throws it
// again once they are gone.
void Emulator::hookFailed()
{
    if (!hookError_)
        hookError_ = std::current_exception();
    uc_emu_stop(uc_);
}

// Wraps the hook bodies. After a failure, hooks that still fire before the engine halts get the
// fallback and do not touch the SoC or the recorded fault.
template <class R, class Body> R Emulator::guarded(R fallback, Body body)
{
    if (failed())
        return fallback;
    try {
        return body();
    } catch (...) {
        hookFailed();
        return fallback;
    }
}

template <class Body> void Emulator::guarded(Body body)
{
    guarded(0, [&] {
        body();
        return 0;
    });
}

// Rewrites the reads in DRAM, within the map's code ranges only, so that a data word with the same
// bits stays as it is. For example 0xEE103FB0, a read into r3, becomes 0xEF4D5003. A patched word
// no longer matches, so repeating the pass changes nothing more.
void Emulator::patchMpidrReads()
{
    const uint32_t imageEnd = kLoadAddr + imageSize_;
    for (const ImageMap::Range &c : map_->code) {
        // Rounds the start up to a whole word (0x1002 becomes 0x1004) and clips the range to the
        // loaded image.
        uint32_t from = std::max((c.begin + 3) & ~3u, kLoadAddr), to = std::min(c.end, imageEnd);
        for (uint32_t a = from; a + 4 <= to; a += 4) {
            uint32_t w = 0;
            std::memcpy(&w, dram_.get() + a, 4);
            uint32_t rt = (w >> 12) & 0xFu;
            // Rt 15 is left alone: there the instruction sets the condition flags instead of
            // writing a register.
            if ((w & kMrcMpidrMask) == kMrcMpidr && rt != 15) {
                uint32_t svc = kMpidrSvc | rt;
                uc_mem_write(uc_, a, &svc, 4);
            }
        }
    }
}

void Emulator::halted(uint32_t branchAddr)
{
    std::string where = map_ ? map_->functionAt(branchAddr) : "";
    fault(sim::RunEnd::Halt, "branch to itself at " + hex32(branchAddr) + (where.empty() ? "" : " in " + where));
}

uint64_t Emulator::mmioRead(uc_engine *uc, uint64_t offset, unsigned size, void *user)
{
    Window *w = static_cast<Window *>(user);
    return w->emu->guarded(uint64_t(0), [&] {
        sim::Soc &soc = w->emu->soc_;
        uint32_t addr = w->base + static_cast<uint32_t>(offset);
        uint32_t v = 0;
        // The SoC is brought up to date with the CPU before the access, so the register is read as
        // of this point in the run.
        w->emu->syncCpu();
        if (size != 4)
            soc.modelError("%u-byte read at 0x%08X: registers are read as whole 32-bit words", size, addr);
        else
            v = soc.bus().read32(addr);
        // The access itself may have ended the simulation, and the engine only learns of that
        // here.
        if (soc.stopped())
            uc_emu_stop(uc);
        return v;
    });
}

void Emulator::mmioWrite(uc_engine *uc, uint64_t offset, unsigned size, uint64_t value, void *user)
{
    Window *w = static_cast<Window *>(user);
    w->emu->guarded([&] {
        sim::Soc &soc = w->emu->soc_;
        uint32_t addr = w->base + static_cast<uint32_t>(offset);
        w->emu->syncCpu();
        if (size != 4)
            soc.modelError("%u-byte write at 0x%08X: registers are written as whole 32-bit words", size, addr);
        else
            soc.bus().write32(addr, static_cast<uint32_t>(value));
        if (soc.stopped())
            uc_emu_stop(uc);
    });
}

void Emulator::onBlock(uc_engine *uc, uint64_t addr, uint32_t size, void *user)
{
    Emulator *e = static_cast<Emulator *>(user);
    e->guarded([&] {
        // Counts the whole block in 4-byte words, rounded up, as it is entered: 20 bytes add 5.
        e->executed_ += (size + 3) / 4;
        // Code runs from DRAM only: the block's words are read in place.
        if (size >= 4 && addr + size <= kDramSize) {
            const uint8_t *code = e->dram_.get() + addr;
            uint32_t last = 0, at = static_cast<uint32_t>(addr) + size - 4;
            std::memcpy(&last, code + size - 4, 4);
            // A block that ends in an unconditional branch to its own start can never be left. At
            // 0x1000 with 8 bytes, a last word of 0xEAFFFFFD at 0x1004 leads back to 0x1000.
            if ((last & kBranchMask) == kBranchAlways && branchTarget(at, last) == addr) {
                bool waits = false;
                // Looks at the words before the branch: a loop containing a wfi is waiting, not
                // halted, and is left to the checks in run.
                for (uint32_t off = 0; off + 4 < size; off += 4) {
                    uint32_t w = 0;
                    std::memcpy(&w, code + off, 4);
                    waits = waits || (w & kWfiMask) == kWfi;
                }
                if (!waits) {
                    e->halted(at);
                    return;
                }
            }
        }
        // Tested at block entry only, so the count can pass the budget: 98 counted plus a block of
        // 4 stops a budget of 100 at 102.
        if (e->executed_ > e->budget_ && !e->budgetHit_) {
            e->budgetHit_ = true;
            uc_emu_stop(uc);
        }
    });
}

void Emulator::onInterrupt(uc_engine *uc, uint32_t intno, void *user)
{
    Emulator *e = static_cast<Emulator *>(user);
    e->guarded([&] {
        uint32_t pc = e->reg(UC_ARM_REG_PC);
        if (intno == kExcpSwi) {
            // The PC is past the supervisor call here.
            uint32_t insn = 0;
            uc_mem_read(uc, pc - 4, &insn, 4);
            // A redirected MPIDR read gets its value and returns without a fault, so the program
            // goes on after the call; any other supervisor call ends the run.
            if ((insn & 0xFFFFFFF0u) == kMpidrSvc) {
                uc_reg_write(uc, UC_ARM_REG_R0 + static_cast<int>(insn & 0xFu), &e->mpidr_);
                return;
            }
            e->fault(sim::RunEnd::CpuFault, "supervisor call at " + hex32(pc - 4));
            return;
        }
        std::string what;
        switch (intno) {
        case kExcpUndef: what = "undefined instruction"; break;
        case kExcpPrefetchAbort: what = "prefetch abort"; break;
        case kExcpDataAbort: what = "data abort"; break;
        case kExcpIrq: what = "IRQ"; break;
        case kExcpFiq: what = "FIQ"; break;
        case kExcpBkpt: what = "breakpoint"; break;
        default: what = "CPU exception " + std::to_string(intno); break;
        }
        e->fault(sim::RunEnd::CpuFault, what + " at " + hex32(pc));
    });
}

bool Emulator::onInvalidInsn(uc_engine *uc, void *user)
{
    Emulator *e = static_cast<Emulator *>(user);
    // False tells Unicorn that the instruction was not handled. The engine then reports an error
    // of its own, but run prefers the fault recorded here, which names the instruction word.
    return e->guarded(false, [&] {
        uint32_t pc = e->reg(UC_ARM_REG_PC);
        uint32_t insn = 0;
        uc_mem_read(uc, pc, &insn, 4);
        e->fault(sim::RunEnd::CpuFault, "undefined instruction " + hex32(insn) + " at " + hex32(pc));
        return false;
    });
}

bool Emulator::onUnmapped(uc_engine *, uc_mem_type type, uint64_t addr, int size, int64_t, void *user)
{
    Emulator *e = static_cast<Emulator *>(user);
    // False means that nothing was mapped, so the access is not retried.
    return e->guarded(false, [&] {
        const char *kind = type == UC_MEM_WRITE_UNMAPPED ? "write" : type == UC_MEM_FETCH_UNMAPPED ? "instruction fetch" : "read";
        e->fault(sim::RunEnd::CpuFault, std::string("unmapped ") + kind + " of " + std::to_string(size) + " bytes at " + hex32(addr) +
                                            " (pc " + hex32(e->reg(UC_ARM_REG_PC)) + ")");
        return false;
    });
}

// Starts at the load address each time and clears only the counters and the fault state; it does
// not reload the image or reset the SoC.
RunResult Emulator::run(const RunOptions &opt)
{
    executed_ = 0;
    synced_ = 0;
    budget_ = opt.maxInstructions;
    budgetHit_ = false;
    faultEnd_ = sim::RunEnd::None;
    faultMsg_.clear();
    hookError_ = nullptr;
    if (opt.mpidr) {
        mpidr_ = *opt.mpidr;
        if (map_)
            patchMpidrReads();
        else
            fault(sim::RunEnd::ModelError, "MPIDR reads redirected without the image's code ranges");
    }

    uc_err err = faultEnd_ == sim::RunEnd::None ? uc_emu_start(uc_, kLoadAddr, opt.stopAt, 0, 0) : UC_ERR_OK;
    // What a hook threw, now that the library's frames are behind.
    if (hookError_)
        std::rethrow_exception(std::exchange(hookError_, nullptr));

    syncCpu();
    RunResult r;
    r.pc = reg(UC_ARM_REG_PC);
    r.instructions = executed_;
    uint32_t before = 0;
    // The order of these tests decides the verdict: a recorded fault or a stop by the SoC explains
    // more than the engine's error code, and reaching the stop address counts even if the budget
    // ran out as well.
    if (faultEnd_ != sim::RunEnd::None) {
        r.end = faultEnd_;
        r.message = faultMsg_;
    } else if (soc_.stopped()) {
        r.end = soc_.end();
        r.message = soc_.endMessage();
    } else if (err != UC_ERR_OK) {
        r.end = sim::RunEnd::CpuFault;
        r.message = std::string(uc_strerror(err)) + " at " + hex32(r.pc);
    } else if (r.pc == opt.stopAt) {
        // Address 0 as the stop address turns arrival there into an end of the program; any other
        // address yields None.
        r.end = opt.stopAt == 0 ? sim::RunEnd::JumpToZero : sim::RunEnd::None;
        r.message = opt.stopAt == 0 ? "jump to address 0" : "reached " + hex32(opt.stopAt);
    } else if (budgetHit_) {
        r.end = sim::RunEnd::Budget;
        r.message = "instruction budget of " + std::to_string(budget_) + " exhausted at " + hex32(r.pc) + " (a loop that never ends?)";
    } else if (uc_mem_read(uc_, r.pc - 4, &before, 4) == UC_ERR_OK && (before & kWfiMask) == kWfi) {
        r.end = sim::RunEnd::Halt;
        r.message = "the core waits for an interrupt (wfi at " + hex32(r.pc - 4) + ") that nothing will raise: parked";
    } else {
        r.end = sim::RunEnd::CpuFault;
        r.message = "emulation stopped at " + hex32(r.pc) + " for no known reason";
    }
    if (r.end != sim::RunEnd::None)
        soc_.stop(r.end, r.message);
    return r;
}

} // namespace emu
