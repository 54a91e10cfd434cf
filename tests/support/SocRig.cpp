/*
 * Sets up the modelled chip, the access budget and the firmware's RAM for a test, and holds the
 * bring-up steps the other rigs share. The firmware's globals are reset on construction and again
 * on destruction, so they do not carry over to the next test.
 */
#include "SocRig.h"

#include "FirmwareState.h"
#include "ZelvBSP_GPIO.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvRTSL_FIO.h"
#include "ZelvRTSL_GPIO.h"
#include "ZelvRTSL_I2S.h"
#include "ZelvRTSL_PLL.h"

namespace zelvtest {

SocRig::SocRig(uint64_t budget, const sim::NandConfig &cfg) : budget_(budget)
{
    // A bad configuration does not throw; its message is kept for the derived rigs to check.
    configureChip(cfg, chipError_);
    freshBudget();
    resetFirmwareState();
}

SocRig::~SocRig() { resetFirmwareState(); }

bool SocRig::configureChip(const sim::NandConfig &cfg, std::string &err)
{
    if (!soc.flash().configure(cfg, err))
        return false;
    // Stored only once the model has accepted it, so a rejected configuration leaves the previous
    // one recorded.
    cfg_ = cfg;
    return true;
}

// The limit counts from the start of the trace: after 500 accesses, a budget of 1000 sets it to
// 1500. A budget of 0 is passed on as 0.
void SocRig::freshBudget() { soc.setAccessBudget(budget_ ? soc.trace().count() + budget_ : 0); }

void bringUpClocksAndPins()
{
    ZelvRTSL_PllInit(24000000, NULL);
    ZelvRTSL_PllSetCoreClk(216000000);
    ZelvRTSL_GpioInit(&GpioPinGrpConfig);
}

int bringUpNand(const ZELV_NAND_DEV_INFO_s *devInfo)
{
    ZelvRTSL_I2sEnableFdma();
    ZelvRTSL_FioResetAll();
    ZelvRTSL_FioExitRandomMode();
    return ZelvNonOS_NandInit(devInfo);
}

} // namespace zelvtest
