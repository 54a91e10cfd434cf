#include "SimL2c.h"

#include "Soc.h"

namespace sim {

uint32_t L2Cache::read32(uint32_t off)
{
    switch (off) {
    case kControl: return control_;
    case kInvWay:
        if (busyLeft_) {
            --busyLeft_;
            return invWay_;
        }
        invWay_ = 0;
        return 0;
    default: {
        auto it = other_.find(off);
        return it == other_.end() ? 0 : it->second;
    }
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
        other_[off] = v;
    }
}

} // namespace sim
