/*
 * Keeps the model's picosecond time and charges every step of it to a cause. CPU cycles advance it
 * directly, while waits jump ahead and split the skipped time among the busy intervals registered
 * beforehand. The PLL calculation is independent of the clock object.
 */
#include "SimClock.h"

#include <algorithm>
#include <cmath>

namespace sim {

uint64_t cyclesToPs(double cycles, double hz)
{
    // The negated comparisons also catch NaN.
    if (!(hz > 0) || !(cycles > 0))
        return 0;
    return static_cast<uint64_t>(std::llround(cycles * double(kPsPerSecond) / hz));
}

void Clock::runCpu(uint64_t cycles, double hz)
{
    if (cycles == 0 || !(hz > 0))
        return;
    // Step and chunk are recomputed only when the frequency changes. The chunk keeps n * cpuStep_
    // within 2^62, so adding the carried fraction cannot overflow 64 bits.
    if (hz != cpuHz_) {
        cpuHz_ = hz;
        cpuStep_ = static_cast<uint64_t>(std::llround(double(kPsPerSecond) * double(uint64_t(1) << kCpuFracBits) / hz));
        cpuChunk_ = std::max<uint64_t>(1, (uint64_t(1) << 62) / std::max<uint64_t>(cpuStep_, 1));
    }
    uint64_t d = 0;
    while (cycles != 0) {
        uint64_t n = std::min(cycles, cpuChunk_);
        cycles -= n;
        // At 24 MHz a cycle is 41666.67 ps: three single-cycle calls add 41666, 41667 and 41667
        // ps, 125000 in all, with no drift from dropped fractions.
        cpuFrac_ += n * cpuStep_;
        d += cpuFrac_ >> kCpuFracBits;
        cpuFrac_ &= (uint64_t(1) << kCpuFracBits) - 1;
    }
    now_ += d;
    spent_[static_cast<int>(TimeCause::Cpu)] += d;
}

void Clock::busy(TimeCause cause, uint64_t from, uint64_t to)
{
    if (to <= from || to <= now_)
        return;
    // What has ended by now can no longer take part in a wait.
    busy_.erase(std::remove_if(busy_.begin(), busy_.end(), [&](const Interval &i) { return i.to <= now_; }), busy_.end());
    busy_.push_back({cause, from, to});
}

void Clock::waitUntil(uint64_t t, TimeCause idle)
{
    if (t <= now_)
        return;
    // Cut [now_, t) at every interval edge inside it; each piece goes to the
    // first cause, in the order array, bus, console, that is busy over it.
    std::vector<uint64_t> &cuts = cuts_;
    cuts.assign({now_, t});
    for (const Interval &i : busy_) {
        if (i.from > now_ && i.from < t)
            cuts.push_back(i.from);
        if (i.to > now_ && i.to < t)
            cuts.push_back(i.to);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    static const TimeCause kOrder[] = {TimeCause::Array, TimeCause::Bus, TimeCause::Console};
    // No interval edge lies inside a piece, so an interval covers it fully or not at all. From 0
    // to 100 with array over [0,60) and bus over [40,80), array gets 60, bus 20 and idle 20.
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        uint64_t a = cuts[k], b = cuts[k + 1];
        TimeCause who = idle;
        bool found = false;
        for (TimeCause c : kOrder) {
            for (const Interval &i : busy_)
                if (i.cause == c && i.from <= a && i.to >= b) {
                    found = true;
                    break;
                }
            if (found) {
                who = c;
                break;
            }
        }
        spent_[static_cast<int>(who)] += b - a;
    }
    now_ = t;
    busy_.erase(std::remove_if(busy_.begin(), busy_.end(), [&](const Interval &i) { return i.to <= now_; }), busy_.end());
}

double pllOutputHz(uint32_t ctrl, uint32_t fraction, uint32_t prescaler, uint32_t postscaler, double refHz)
{
    constexpr uint32_t kBypass = 1u << 2, kFractional = 1u << 3, kReset = 1u << 4, kPowerDown = 1u << 5;
    // Reset and power-down win over bypass.
    if (ctrl & (kReset | kPowerDown))
        return 0;
    if (ctrl & kBypass)
        return refHz;
    double sdiv = (ctrl >> 12) & 0xFu, sout = (ctrl >> 16) & 0xFu, intProg = (ctrl >> 24) & 0x7Fu;
    double m = intProg + 1;
    // The fraction is taken as signed: 0x40000000 adds 0.25 and 0xC0000000 subtracts 0.25.
    if ((ctrl & kFractional) && fraction != 0)
        m += double(static_cast<int32_t>(fraction)) / 4294967296.0;
    double pre = (prescaler >> 4) & 0xFu, post = (postscaler >> 4) & 0xFu;
    // With IntProg 49, Sout 1 and the other fields 0, 24 MHz x 50 / 2 gives 600 MHz.
    double vco = refHz * (sdiv + 1) * m / (pre + 1);
    return vco / ((sout + 1) * (post + 1));
}

} // namespace sim
