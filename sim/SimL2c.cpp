/*
 * Records cache maintenance writes in order with their trace position and does no cache work,
 * apart from letting invalidate by way look busy for a set number of reads.
 */
#include "SimL2c.h"

#include "Soc.h"

namespace sim {

static constexpr RegSpan kL2Regs[] = {
    {L2Cache::kControl, 1, false}, {L2Cache::kCacheSync, 1, false}, {L2Cache::kInvLine, 1, false},
    {L2Cache::kInvWay, 1, false},  {L2Cache::kCleanLine, 1, false}, {L2Cache::kCleanInvLine, 1, false},
};

L2Cache::L2Cache(Soc &soc) : Device(kL2Regs), soc_(soc) {}

uint32_t L2Cache::read32(uint32_t off)
{
    switch (off) {
    case kControl: return control_;
    case kInvWay:
        // With busyPolls_ at 2, two reads return the written value and the third clears it and
        // returns 0; a new write starts the count again.
        if (busyLeft_) {
            --busyLeft_;
            return invWay_;
        }
        invWay_ = 0;
        return 0;
    default:
        return 0;   // a maintenance operation: reads as idle
    }
}

void L2Cache::write32(uint32_t off, uint32_t v)
{
    switch (off) {
    case kControl: control_ = v; return;
    case kCacheSync:
    case kInvLine:
    case kCleanLine:
    case kCleanInvLine:
        ops_.push_back({off, v, soc_.trace().count()});
        return;
    case kInvWay:
        ops_.push_back({off, v, soc_.trace().count()});
        invWay_ = v;
        busyLeft_ = busyPolls_;
        return;
    default:
        return;
    }
}

} // namespace sim
