// The emulated target: a Cortex-A9 in Unicorn with the SoC model over the
// peripheral windows and emulated DRAM everywhere else. A raw image is loaded
// at 0x00100000 and run from its first word until the program counter reaches
// the stop address (0: the jump back to the boot ROM).
//
// A block of code that ends with an unconditional branch to its own first
// instruction, with no wait for an interrupt in it, is a halt (ZELV_HALT on
// the target): the run ends there with RunEnd::Halt, the branch's address
// and, when the image map is set, the function that holds it.
//
// Nothing the hooks throw (out of memory in the SoC model) crosses the
// emulator library's frames: the hook stops the emulator, and run() throws it
// again once the library has returned.
#ifndef FWPROG_EMU_EMULATOR_H
#define FWPROG_EMU_EMULATOR_H

#include "ImageMap.h"
#include "Soc.h"
#include "UcMemory.h"

#include <unicorn/unicorn.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace emu {

constexpr uint32_t kLoadAddr = 0x00100000u;
constexpr uint32_t kImageLimit = 0x013E0000u;   // the image reserves memory up to here
constexpr uint32_t kMaxImageSize = kImageLimit - kLoadAddr;
constexpr uint32_t kDramSize = 0x01400000u;
constexpr uint64_t kDefaultMaxInstructions = 5000000000ull;

struct RunOptions {
    // Counted per translated block as its length in 32-bit words; the run
    // ends with RunEnd::Budget once it is exceeded.
    uint64_t maxInstructions = kDefaultMaxInstructions;
    // The run ends when the program counter reaches this address.
    uint32_t stopAt = 0;
    // When set, every MPIDR read in the code of the image map returns this
    // value (the run ends as a model error when no image map is set). Data
    // outside the code ranges is never touched.
    std::optional<uint32_t> mpidr;
};

struct RunResult {
    sim::RunEnd end = sim::RunEnd::None;  // None: stopAt (other than 0) reached
    std::string message;
    uint32_t pc = 0;
    uint64_t instructions = 0;
};

class Emulator {
public:
    Emulator();
    ~Emulator();
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    sim::Soc &soc() { return soc_; }
    uc_engine *uc() { return uc_; }

    // Copies the image to kLoadAddr. False when it is empty or too large.
    bool load(const std::vector<uint8_t> &image);
    // Where the loaded image's code lies and its function names (from its
    // ELF); its code and constants become read-only to the SoC's DMA.
    void setImageMap(ImageMap map)
    {
        mem_.setReadOnly(map.readOnly);
        map_ = std::move(map);
    }
    RunResult run(const RunOptions &opt);

    uint32_t reg(int ucReg);
    // DRAM as the host sees it: writeMem reaches the read-only ranges too,
    // which the SoC's DMA (soc().mem()) may only read.
    bool readMem(uint32_t addr, void *dst, size_t len);
    bool writeMem(uint32_t addr, const void *src, size_t len);

private:
    struct Window {
        Emulator *emu;
        uint32_t base;
    };
    static uint64_t mmioRead(uc_engine *uc, uint64_t offset, unsigned size, void *user);
    static void mmioWrite(uc_engine *uc, uint64_t offset, unsigned size, uint64_t value, void *user);
    static void onBlock(uc_engine *uc, uint64_t addr, uint32_t size, void *user);
    static void onInterrupt(uc_engine *uc, uint32_t intno, void *user);
    static bool onInvalidInsn(uc_engine *uc, void *user);
    static bool onUnmapped(uc_engine *uc, uc_mem_type type, uint64_t addr, int size, int64_t value, void *user);

    void fault(sim::RunEnd why, const std::string &msg);
    // A hook's body, run unless a hook has failed already (the hooks then do
    // nothing): what it throws is kept for run() and stops the emulator, and
    // the hook gives the library fallback.
    template <class R, class Body> R guarded(R fallback, Body body);
    template <class Body> void guarded(Body body);
    // Within guarded's catch block: keeps the exception and stops the emulator.
    void hookFailed();
    bool failed() const { return bool(hookError_); }
    // Hands the instructions executed since the last call to the model's
    // clock, one cycle each.
    void syncCpu()
    {
        soc_.runCpu(executed_ - synced_);
        synced_ = executed_;
    }
    void patchMpidrReads();
    void halted(uint32_t branchAddr);

    std::unique_ptr<uint8_t[]> dram_;   // the emulated DRAM, mapped into the CPU
    uc_engine *uc_;
    UcMemory mem_;
    sim::Soc soc_;
    std::vector<Window> windows_;
    uint32_t imageSize_ = 0;
    std::optional<ImageMap> map_;

    // Per run
    uint64_t executed_ = 0;
    uint64_t synced_ = 0;
    uint64_t budget_ = 0;
    uint32_t mpidr_ = 0;
    bool budgetHit_ = false;
    sim::RunEnd faultEnd_ = sim::RunEnd::None;
    std::string faultMsg_;
    std::exception_ptr hookError_;
};

} // namespace emu

#endif
