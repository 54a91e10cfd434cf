// The one rig of the host tests and the fuzz targets: the SoC model with its
// NAND chip, an access budget, and the firmware's RAM as at power-on for
// every rig (FirmwareState.h). The suites' own fixtures (FlashFixture,
// nandrig::Rig, fwtest::Rig) and the fuzz targets' rig are built on it.
#ifndef TESTS_SUPPORT_SOCRIG_H
#define TESTS_SUPPORT_SOCRIG_H

#include <cstdint>
#include <functional>
#include <string>

#include "HostRun.h"
#include "SimFaults.h"
#include "SimFio.h"
#include "SimNand.h"
#include "Soc.h"
#include "ZelvRTSL_NAND.h"

namespace zelvtest {

class SocRig {
public:
    sim::HostMemory mem;
    sim::Soc soc{mem};

    // A model whose chip cfg describes, whose runs may take `budget` bus
    // accesses (0: no limit), and the firmware's RAM reset. A chip the model
    // refuses leaves the default chip and the reason in chipError().
    explicit SocRig(uint64_t budget, const sim::NandConfig &cfg = sim::NandConfig{});
    // Resets the firmware's RAM again: nothing a run left reaches what runs next.
    ~SocRig();
    SocRig(const SocRig &) = delete;
    SocRig &operator=(const SocRig &) = delete;

    // A new chip as cfg describes it (every page erased, no operation
    // counted); false with the reason in err when the model refuses it.
    bool configureChip(const sim::NandConfig &cfg, std::string &err);
    const std::string &chipError() const { return chipError_; }
    const sim::NandConfig &chipConfig() const { return cfg_; }
    sim::NandChip &chip() { return soc.flash().chip(); }
    const sim::NandChip &chip() const { return const_cast<SocRig *>(this)->soc.flash().chip(); }

    // The budget again, counted from the accesses made so far.
    void freshBudget();

    // Firmware code on the model; the reason the run ended (None: body returned).
    sim::RunEnd run(const std::function<void()> &body) { return zelvhost::run(soc, body); }

private:
    uint64_t budget_;
    sim::NandConfig cfg_;
    std::string chipError_;
};

// Bring-up as the programming flow's main does it, inside a run: the clocks
// (24 MHz reference, 216 MHz core) and the board's pins.
void bringUpClocksAndPins();
// The flash I/O set-up of main, then the NAND manager on the device entry;
// ZelvNonOS_NandInit's result.
int bringUpNand(const ZELV_NAND_DEV_INFO_s *devInfo);

} // namespace zelvtest

#endif
