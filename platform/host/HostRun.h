// Running firmware code in the host build against a SoC model: the register
// accessor and the CP15 shim talk to the current model, and the end of the run
// (jump to address 0, power cut, model error, budget, halt) unwinds back here.
#ifndef PLATFORM_HOST_HOSTRUN_H
#define PLATFORM_HOST_HOSTRUN_H

#include "Soc.h"

#include <functional>

namespace zelvhost {

// Runs body with soc as the current model until it returns or the run ends.
// Returns the reason the run ended (RunEnd::None when body returned).
// body runs on the firmware's own stack, a block of the DMA arena (HostDma.h),
// not on the caller's; a run inside a run stays on it.
// The firmware frames between here and the end are abandoned, not unwound:
// the firmware keeps no objects with destructors.
sim::RunEnd run(sim::Soc &soc, const std::function<void()> &body);

} // namespace zelvhost

#endif
