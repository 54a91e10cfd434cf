// Bring-up of the flash path: I2S hand-over, block resets, random-read mode exit.
#include <gtest/gtest.h>

#include "FlashFixture.h"
#include "ZelvRTSL_I2S.h"

// Runs three bring-up helpers on the simulated chip and compares their complete register traffic,
// so an extra, missing or reordered access fails the test.
TEST(FioBringup, I2sHandOverClearsFdmaBurstThenDmaBootSelInTwoCycles)
{
    // Each row is the start value, then the two written values. From 0xA, bit 1 is cleared first
    // (0x8), then bit 3 (0). The second row has both bits clear already, yet both writes are still
    // expected.
    const UINT32 starts[][3] = {{0x0000000A, 0x00000008, 0x00000000}, {0xFFFFFFF5, 0xFFFFFFF5, 0xFFFFFFF5}};
    for (const auto &s : starts) {
        FlashFixture f;
        f.soc.flash().i2s().set(0x50, s[0]);
        f.run([] { ZelvRTSL_I2sEnableFdma(); });
        const std::vector<std::string> want = {R(0xE001A050, s[0]), W(0xE001A050, s[1]), R(0xE001A050, s[1]),
                                               W(0xE001A050, s[2])};
        EXPECT_EQ(f.accesses(), want);
    }
}

TEST(FioBringup, ResetAllPulsesTheThreeResetsAndExitRandomModeChangesBit1Only)
{
    FlashFixture f;
    f.soc.flash().setFioReg(0x00, 0x00000056);
    f.run([] {
        ZelvRTSL_FioResetAll();
        ZelvRTSL_FioExitRandomMode();
    });
    // 0xB raises three reset bits at once and 0 releases them. 0x56 without bit 1 is 0x54.
    const std::vector<std::string> want = {W(0xEC170074, 0xB), W(0xEC170074, 0), R(0xE0001000, 0x56),
                                           W(0xE0001000, 0x54)};
    EXPECT_EQ(f.accesses(), want);
}
