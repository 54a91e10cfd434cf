// Modeled time of the SoC: one clock in picoseconds for the whole model.
//
// Time moves in two ways only:
//   - the CPU runs: the emulator reports the cycles it executed, converted at
//     the Cortex clock the PLL registers give (the host build reports none, so
//     the firmware's own work takes no modeled time there);
//   - the firmware polls a status that is not ready yet: the clock jumps to
//     the moment the block finishes (waitUntil). A poll therefore never reads
//     a busy status because of time, and the number of polls does not depend
//     on how long the CPU took to get there.
//
// Blocks that run on their own (the NAND chip and its bus, the UART line)
// register what they are doing as intervals with a cause. A wait attributes
// each picosecond it skips to the cause of the activity going on then (array
// before bus before console when they overlap), so the time by cause always
// adds up to the total.
#ifndef SIM_SIMCLOCK_H
#define SIM_SIMCLOCK_H

#include <cstdint>
#include <vector>

namespace sim {

constexpr uint64_t kPsPerSecond = 1000000000000ull;
// The board's reference oscillator, the input of every PLL and of the UART clock.
constexpr double kRefClockHz = 24000000.0;

enum class TimeCause { Cpu, Array, Bus, Console };
constexpr int kTimeCauses = 4;

// Picoseconds of `cycles` periods at `hz` (0 when the clock stands).
uint64_t cyclesToPs(double cycles, double hz);

class Clock {
public:
    uint64_t now() const { return now_; }
    uint64_t spent(TimeCause c) const { return spent_[static_cast<int>(c)]; }

    // The CPU ran `cycles` cycles at `hz`; fractions of a picosecond carry over.
    void runCpu(uint64_t cycles, double hz);

    // A block is busy with `cause` over [from, to).
    void busy(TimeCause cause, uint64_t from, uint64_t to);

    // Moves the clock forward to t (nothing when t is not ahead), attributing
    // the skipped time by the busy intervals; time no interval covers goes to
    // `idle`.
    void waitUntil(uint64_t t, TimeCause idle);

private:
    struct Interval {
        TimeCause cause;
        uint64_t from, to;
    };
    // CPU time in fixed point: a cycle is cpuStep_ / 2^kCpuFracBits ps, and
    // the fraction of a picosecond carries over in cpuFrac_.
    static constexpr int kCpuFracBits = 32;
    uint64_t now_ = 0;
    double cpuHz_ = 0;
    uint64_t cpuStep_ = 0, cpuChunk_ = 1, cpuFrac_ = 0;
    uint64_t spent_[kTimeCauses] = {};
    std::vector<Interval> busy_;
    std::vector<uint64_t> cuts_;   // scratch of waitUntil
};

// Output of a PLL from its registers, as the clock read-back computes it:
// 0 when held in reset or powered down, the reference when bypassed, else
// ref x (Sdiv + 1) x (IntProg + 1 [+ Fraction / 2^32 in fractional mode])
// / (pre-scaler + 1) / ((Sout + 1) x (post-scaler + 1)). A scaler the PLL
// lacks is passed as 0.
double pllOutputHz(uint32_t ctrl, uint32_t fraction, uint32_t prescaler, uint32_t postscaler, double refHz);

} // namespace sim

#endif
