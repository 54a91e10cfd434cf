// The reference run: the six images of this build on a blank flash.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "FwprogRig.h"

TEST(ReferenceRun, ProgramsAllSixImages)
{
    auto images = fwtest::load(fwtest::referencePayload());
    fwtest::Rig rig;
    auto t0 = std::chrono::steady_clock::now();
    sim::RunEnd end = rig.runMain();
    auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("run took %.2f s\n", secs);
    const std::string &t = rig.soc.transcript();
    ASSERT_EQ(end, sim::RunEnd::JumpToZero) << rig.soc.endMessage() << "\n" << t;
    ZELV_FWPROG_RESULT_s r = rig.record();
    EXPECT_EQ(r.Magic, 0xB0329AC3u);
    EXPECT_EQ(r.BadBlockInfo, 0u);
    const UINT32 want[15] = {0x00001100, 0, 0x00013100, 0x00107900, 0x0059A900, 0x004DC900, 0x0064D900, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(r.Flag[i], want[i]) << "Flag[" << i << "]";
    std::fwrite(t.data(), 1, t.size() > 6000 ? 6000 : t.size(), stdout);
    std::printf("\n...\n%s\n", t.substr(t.size() > 3000 ? t.size() - 3000 : 0).c_str());
}
