// The SoC model: the bus with every block attached, the CPU's system-register
// and cache stub, DMA memory, the console transcript and the end of a run.
#ifndef SIM_SOC_H
#define SIM_SOC_H

#include "SimBus.h"
#include "SimClock.h"
#include "SimMemory.h"
#include "SimRegFile.h"
#include "SimUart.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class FlashCtrl;
class L2Cache;

// Why a run ended. The first reason recorded wins.
enum class RunEnd {
    None,        // still running
    JumpToZero,  // the firmware handed control back to the boot ROM
    PowerCut,    // a fault scenario cut the power
    ModelError,  // the firmware did something the SoC would not accept
    Budget,      // instruction or access budget exhausted (a hang)
    Halt,        // the firmware stopped itself on a programming error
    CpuFault,    // undefined instruction, breakpoint, unmapped access (emulator)
};
const char *runEndName(RunEnd e);

// One CP15 cache maintenance operation, in program order.
struct CacheOp {
    int op;          // ZELV_DCACHE_OP_e
    uint32_t operand;
};

struct CpuState {
    uint32_t sctlr = 0x00C50078u;   // MMU and caches off
    std::vector<CacheOp> cacheOps;  // kept only when keepCacheOps is set
    bool keepCacheOps = false;
    uint64_t cacheOpCount = 0;
    uint64_t dsbCount = 0;
};

class Soc {
public:
    explicit Soc(Memory &mem);
    ~Soc();
    Soc(const Soc &) = delete;
    Soc &operator=(const Soc &) = delete;

    Bus &bus() { return bus_; }
    Trace &trace() { return bus_.trace(); }
    Memory &mem() { return mem_; }
    CpuState &cpu() { return cpu_; }

    // CPU stub
    void cacheOp(int op, uint32_t operand);
    void barrier(int kind);

    // Console: every byte the UART transmits, in order. When echo is set the
    // bytes also go there as they are sent.
    void consoleOut(uint8_t byte);
    const std::string &transcript() const { return transcript_; }
    void clearTranscript() { transcript_.clear(); }
    void setConsoleEcho(FILE *f) { echo_ = f; }

    // End of the run.
    void stop(RunEnd why, const std::string &message);
    void modelError(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    bool stopped() const { return end_ != RunEnd::None; }
    RunEnd end() const { return end_; }
    const std::string &endMessage() const { return endMessage_; }

    // A firmware that polls forever ends the run instead of hanging: every bus
    // access counts against this budget (0 = no limit).
    void setAccessBudget(uint64_t n) { accessBudget_ = n; }
    void countAccess();

    // Modeled time (see SimClock.h).
    Clock &clock() { return clock_; }
    // The CPU ran this many cycles, at the Cortex clock.
    void runCpu(uint64_t cycles) { clock_.runCpu(cycles, cortexClockHz()); }
    // Clocks as the PLL registers of the clock controller give them: the core
    // clock (half the core PLL's output), which the NAND controller counts
    // its bus timing in, and the Cortex-A9's clock.
    double coreClockHz();
    double cortexClockHz();

    // Blocks
    RegFile &rct() { return rct_; }
    uint32_t rctWord(uint32_t offset) const { return rct_.get(offset); }
    Uart &uart0() { return uart0_; }
    RegFile &gpio(int group) { return gpio_[group]; }
    RegFile &iomux() { return iomux_; }
    RegFile &vic(int bank) { return vic_[bank]; }
    FlashCtrl &flash() { return *flash_; }
    L2Cache &l2c() { return *l2c_; }

private:
    Memory &mem_;
    Bus bus_;
    CpuState cpu_;
    std::string transcript_;
    FILE *echo_ = nullptr;
    RunEnd end_ = RunEnd::None;
    std::string endMessage_;
    uint64_t accessBudget_ = 0;
    uint64_t accesses_ = 0;
    Clock clock_;
    uint64_t clocksAt_ = ~0ull;   // rct_.writes() when the two below were derived
    double coreHz_ = 0, cortexHz_ = 0;
    void deriveClocks();

    // Their registers: Soc.cpp.
    RegFile rct_;                                        // 0xEC170000
    Uart uart0_{*this};                                  // 0xE8005000
    RegFile gpio_[4];
    RegFile iomux_;                                      // 0xE8016000
    RegFile rtc_;                                        // 0xE8015020
    RegFile vic_[3];
    std::unique_ptr<FlashCtrl> flash_;                   // 0xE0001000, 0xE0001100, 0xE0012000, 0xE001A000
    std::unique_ptr<L2Cache> l2c_;                       // 0xF0002000
};

// The SoC the host build's register accessor talks to.
Soc *current();
void setCurrent(Soc *soc);

} // namespace sim

#endif
