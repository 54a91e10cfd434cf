#include "SimI2s.h"

namespace sim {

static constexpr RegSpan kI2sRegs[] = {{I2s::kBitmuxMode24, 1, false}};

I2s::I2s() : RegFile("I2S", kWindowSize, kI2sRegs)
{
    // As the boot ROM leaves it: flash DMA burst and DMA boot select on.
    set(kBitmuxMode24, 0x0000000Au);
}

} // namespace sim
