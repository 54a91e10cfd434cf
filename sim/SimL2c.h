// The L2 cache controller (0xF0002000): the registers the data-cache
// maintenance uses, with every maintenance operation recorded in order.
// Control reads as configured (0: controller inactive). Invalidate by Way
// reads back 0 once `busyPolls` reads have seen it busy.
#ifndef SIM_SIML2C_H
#define SIM_SIML2C_H

#include "SimBus.h"

#include <cstdint>
#include <vector>

namespace sim {

class Soc;

struct L2Op {
    uint32_t reg;     // offset: 0x730 sync, 0x770 invalidate line, 0x77C invalidate by way, 0x7B0 clean line, 0x7F0 clean+invalidate line
    uint32_t value;
    uint64_t traceIndex;
};

class L2Cache final : public Device {
public:
    static constexpr uint32_t kBase = 0xF0002000u;
    static constexpr uint32_t kWindowSize = 0x1000u;
    static constexpr uint32_t kControl = 0x100, kCacheSync = 0x730, kInvLine = 0x770, kInvWay = 0x77C,
                              kCleanLine = 0x7B0, kCleanInvLine = 0x7F0;

    explicit L2Cache(Soc &soc);
    const char *name() const override { return "L2 cache controller"; }
    uint32_t read32(uint32_t off) override;
    void write32(uint32_t off, uint32_t v) override;

    void setControl(uint32_t v) { control_ = v; }
    void setBusyPolls(uint32_t n) { busyPolls_ = n; }
    const std::vector<L2Op> &ops() const { return ops_; }

private:
    Soc &soc_;
    uint32_t control_ = 0;
    uint32_t invWay_ = 0;
    uint32_t busyPolls_ = 0, busyLeft_ = 0;
    std::vector<L2Op> ops_;
};

} // namespace sim

#endif
