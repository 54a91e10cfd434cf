// The firmware's RAM between runs in one process: every global back to its
// power-on value, whether initialised (data) or not (bss), and a taken state
// put back as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "FirmwareState.h"
#include "SocRig.h"
#include "ZelvNAND_AFND1G08U3.h"
#include "ZelvNonOS_NandBBT.h"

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
