// Whole programming runs on a board whose Linux kernel partition has room
// (LinuxBoardPartition.cpp): the kernel and its device tree.
#include <gtest/gtest.h>

#include <cstring>

#include "FwprogRig.h"
#include "ZelvBSP_Partition.h"
#include "ZelvNonOS_NandPart.h"

using fwpack::ImageSpec;

TEST(ProgrammingRun, LinuxKernelWithRoomAndItsDeviceTree)
{
    ASSERT_EQ(ZelvFW_PartitionSize[ZELV_PARTITION_LINUX_KERNEL], 4 * 128 * 1024) << "the test board's sizes";
    struct Case {
        const char *what;
        bool withDtb;
        uint32_t version;
        bool found;
    };
    const Case cases[] = {
        {"device tree version 17", true, 17, true},
        {"device tree version 16 counts as none", true, 16, false},
        {"no device tree", false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImageSpec lnx = fwtest::image(fwpack::LNX, 200000, 21);   // two blocks
        std::vector<ImageSpec> specs = {lnx};
        std::vector<uint8_t> tree = fwtest::deviceTree(c.version, 3000);
        if (c.withDtb) {
            ImageSpec dtb = fwtest::image(fwpack::DTB, 0);
            dtb.data = tree;
            specs.push_back(dtb);
        }
        auto images = fwtest::load(specs);
        fwtest::Rig rig;
        ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
        const std::string &t = rig.soc.transcript();
        EXPECT_EQ(rig.record().Flag[7], static_cast<uint32_t>(fwpack::blobLength(lnx.data.size()))) << t;
        const uint32_t start = ZelvNAND_FwPartInfo.StartBlk[7];
        ASSERT_EQ(ZelvNAND_FwPartInfo.NumBlks[7], 4u);
        std::vector<uint8_t> last = rig.mainBytes(start + 3, 0, 2);
        if (c.found) {
            EXPECT_NE(t.find("\r\nDTB found in firmware!\r\nProgram DTB to the last block of Linux partition!\r\n"), std::string::npos);
            EXPECT_EQ(std::memcmp(last.data(), tree.data(), tree.size()), 0) << "the tree in the last block";
        } else {
            EXPECT_NE(t.find("\r\nDTB is not found in firmware!\r\nLinux can't be booted!\r\n"), std::string::npos);
            EXPECT_EQ(last, std::vector<uint8_t>(last.size(), 0xFF)) << "the last block stays erased";
        }
        std::vector<uint8_t> first = rig.mainBytes(start, 0, 1);
        EXPECT_EQ(std::memcmp(first.data(), lnx.data.data(), 2048), 0);
        EXPECT_NE(t.find("\r\nerase Linux Hibernation Image ...Done"), std::string::npos);
    }
}
