// A table block that keeps failing: marking and table rewrites end after a
// bounded number of operations, with the table matching the marks.
#include <gtest/gtest.h>

#include "NandRig.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"

using nandrig::Rig;

TEST(NandNesting, TableBlockThatKeepsFailing)
{
    const struct {
        const char *what;
        sim::NandFaults faults;
        int tableBlockClass;   // class of 1023 afterwards
    } cases[] = {
        // The first erase and program of 1023 (the table written at bring-up) succeed.
        {"erase always fails", [] { sim::NandFaults f; f.eraseFails.push_back({1023, 1}); return f; }(), NAND_BLOCK_LATE_BAD},
        // Its mark cannot take either: the table alone holds it bad.
        {"program always fails", [] { sim::NandFaults f; f.programFails.push_back({1023, -1, 1}); return f; }(), NAND_BLOCK_LATE_BAD},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.faults);
        rig.init();
        ASSERT_EQ(g_MainBbtDesc.Block, 1023u);
        rig.take();
        uint64_t ops0 = rig.soc.flash().chip().counters().blockErases + rig.soc.flash().chip().counters().pagePrograms;
        int r = 0;
        rig.run([&] { r = NandMarkBlock(500); });
        std::string out = rig.take();
        EXPECT_LT(r, 0) << out;
        EXPECT_NE(out.find("Update BBT failed!"), std::string::npos) << out;
        uint64_t ops = rig.soc.flash().chip().counters().blockErases + rig.soc.flash().chip().counters().pagePrograms - ops0;
        EXPECT_LT(ops, 20u) << out;
        EXPECT_EQ(nandrig::fwClass(500), NAND_BLOCK_LATE_BAD);
        EXPECT_EQ(nandrig::fwClass(1023), c.tableBlockClass);
        EXPECT_EQ(g_BbtNest.Rewriting, 0);
        EXPECT_EQ(g_NandMarkNest.Depth, 0);
        EXPECT_TRUE(rig.tableMatchesMarks({1023}));
        // The mirror holds the table in RAM although the main copy could not be written.
        std::vector<uint8_t> table(256);
        for (int i = 0; i < 256; i++)
            table[i] = uint8_t(~g_Bbt[i]);
        EXPECT_EQ(g_MirrBbtDesc.Block, 1022u);
        EXPECT_EQ(rig.copyBytes(1022, 256), table);
        EXPECT_EQ(nandrig::fwClass(500), NAND_BLOCK_LATE_BAD);
        EXPECT_EQ(table[500 / 4] >> (2 * (500 % 4)) & 3, 2) << "block 500 late-developed bad in the mirror";
        bool markTook = c.faults.programFails.empty();
        EXPECT_EQ(rig.flashClass(1023), markTook ? NAND_BLOCK_LATE_BAD : NAND_BLOCK_GOOD);

        // Later updates keep failing the same bounded way.
        rig.run([&] { r = NandMarkBlock(501); });
        EXPECT_LT(r, 0);
        EXPECT_TRUE(rig.tableMatchesMarks({1023}));
    }
}
