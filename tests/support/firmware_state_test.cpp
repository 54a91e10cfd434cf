// The firmware's RAM between runs in one process: every global back to its
// power-on value, whether initialised (data) or not (bss), and a taken state
// put back as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "FirmwareState.h"
#include "SocRig.h"
#include "ZelvBSP_GPIO.h"
#include "ZelvCSL_RTC.h"
#include "ZelvFwImages.h"
#include "ZelvNAND_AFND1G08U3.h"
#include "ZelvNonOS_NandBBT.h"
#include "ZelvRTSL_Cache.h"
#include "ZelvRTSL_DMA.h"

TEST(FirmwareState, ResetGivesEveryGlobalItsPowerOnValue)
{
    const int bbtExist = BBT_EXIST;
    const ZELV_NAND_DEV_INFO_s devInfo = ZelvNAND_DevInfo;
    ASSERT_NE(bbtExist, 0) << "an initialised global";
    ASSERT_NE(devInfo.EccBits, 0);
    for (uint8_t b : g_Bbt)
        ASSERT_EQ(b, 0) << "a zero-initialised global";

    BBT_EXIST = 0;
    ZelvNAND_DevInfo.EccBits = 0;
    ZelvNAND_DevInfo.pDevName = nullptr;
    std::memset(g_Bbt, 0x5A, sizeof g_Bbt);
    zelvtest::resetFirmwareState();

    EXPECT_EQ(BBT_EXIST, bbtExist);
    EXPECT_EQ(std::memcmp(&ZelvNAND_DevInfo, &devInfo, sizeof devInfo), 0);
    for (uint8_t b : g_Bbt)
        ASSERT_EQ(b, 0);
}

// The reset takes the ranges the link gathers from the firmware libraries: a
// global of every layer that has one lies in them, and nothing of the test
// program's own does.
TEST(FirmwareState, RangesHoldTheGlobalsOfEveryLayer)
{
    struct Case {
        const char *what;
        const void *p;
        size_t n;
        bool in;
    };
    static int testsOwn = 1;
    const Case cases[] = {
        {"csl", &RtcDelayMS, sizeof RtcDelayMS, true},
        {"rtsl data", &_ZelvRTSL_CacheEnterCriticalSectionCallBack, sizeof _ZelvRTSL_CacheEnterCriticalSectionCallBack, true},
        {"rtsl bss", &ZelvRTSL_DmaCtrl, sizeof ZelvRTSL_DmaCtrl, true},
        {"nonos", g_Bbt, sizeof g_Bbt, true},
        {"fwprog", &BldImageBegin, sizeof BldImageBegin, true},
        {"board", &GpioPinGrpConfig, sizeof GpioPinGrpConfig, true},
        {"the test's own", &testsOwn, sizeof testsOwn, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zelvtest::inFirmwareRam(c.p, c.n), c.in) << c.what;
}

TEST(FirmwareState, TakenRamIsPutBackAsItWas)
{
    zelvtest::resetFirmwareState();
    BBT_EXIST = 1;
    g_Bbt[7] = 0x30;
    const zelvtest::FirmwareRam taken = zelvtest::FirmwareRam::now();
    zelvtest::resetFirmwareState();
    ASSERT_EQ(g_Bbt[7], 0);
    taken.restore();
    EXPECT_EQ(BBT_EXIST, 1);
    EXPECT_EQ(g_Bbt[7], 0x30);
    zelvtest::resetFirmwareState();
}

// A rig starts from the power-on state whatever an earlier one left, and
// leaves it behind.
TEST(FirmwareState, EveryRigStartsAndEndsAtPowerOn)
{
    const int bbtExist = BBT_EXIST;
    {
        BBT_EXIST = 1;
        zelvtest::SocRig rig(1000);
        EXPECT_EQ(BBT_EXIST, bbtExist);
        BBT_EXIST = 1;
    }
    EXPECT_EQ(BBT_EXIST, bbtExist);
}
