// The NAND chip model: storage, program and erase semantics, factory marks,
// the fault scenario and the runners' fault options.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "CommandLine.h"
#include "FaultOptions.h"
#include "FlashFixture.h"
#include "HostDma.h"
#include "SimFaults.h"

namespace {
// One page to program and one to read back, split into 2048 main and 64 spare bytes, together the
// 2112 bytes that peek returns. The tests share these buffers, so each calls fill before it
// programs from them.
alignas(32) UINT8 g_main[2048], g_spare[64], g_back[2048], g_backSpare[64];

// Programming can only clear bits, so a spare area of 0xFF asks for no change there and only v
// matters.
void fill(UINT8 v)
{
    std::memset(g_main, v, sizeof g_main);
    std::memset(g_spare, 0xFF, sizeof g_spare);
}
} // namespace

// Parses args (without the program name) as a runner's command line does:
// empty when the scenario was taken, else the line a runner prints.
std::string parseFaults(std::vector<std::string> args, sim::NandFaults &faults)
{
    // Two stages can refuse a command line: the parser first, then applyFaultArgs on what it
    // parsed. The caller's faults is written only when both accept, so after an error it still
    // holds what it held before.
    CLI::App app;
    runner::FaultArgs fa;
    runner::addFaultOptions(app, fa);
    std::vector<char *> argv;
    // The parser takes mutable char pointers. prog and the by-value copy args own the characters,
    // and both live until the function returns.
    std::string prog = "prog";
    argv.push_back(prog.data());
    for (std::string &a : args)
        argv.push_back(a.data());
    std::string err = hostio::parseArguments(app, int(argv.size()), argv.data());
    if (!err.empty())
        return err;
    sim::NandConfig nand;
    // An empty string means success to the callers, so a refusal that left err empty is given a
    // text of its own; otherwise it would pass as an accepted scenario.
    if (!runner::applyFaultArgs(fa, nand, err))
        return err.empty() ? "failed without a message" : err;
    faults = nand.faults;
    return "";
}

TEST(NandOptions, ParsesTheScenario)
{
    // Mixes both spellings of a value, after '=' and as the next argument, with options given more
    // than once. The two block lists overlap: 3, 17, 100-102 and then 17, 101-103 must merge into
    // six blocks, and the repeated 7:addr must give one DMA error.
    std::vector<std::string> args = {"--bad-blocks",  "3,17,100-102", "--fail-erase=5@2",
                                     "--fail-program", "9:3@1",         "--fail-program", "11",
                                     "--bitflips",     "1:2:3:4",       "--random-bitflips", "1e-6",
                                     "--dma-error",    "7:addr",        "--power-cut", "40",
                                     "--seed",         "0x2A",          "--write-protect",
                                     "--bad-blocks",   "17,101-103",    "--dma-error", "7:addr"};
    sim::NandFaults f;
    ASSERT_EQ(parseFaults(args, f), "");
    // A list option adds to the list; a block listed again is taken once.
    EXPECT_EQ(f.badBlocks, (std::vector<uint32_t>{3, 17, 100, 101, 102, 103}));
    ASSERT_EQ(f.eraseFails.size(), 1u);
    // "5@2" splits into block 5 and after 2: two erases succeed before the failures begin.
    EXPECT_EQ(f.eraseFails[0].block, 5u);
    EXPECT_EQ(f.eraseFails[0].after, 2u);
    ASSERT_EQ(f.programFails.size(), 2u);
    EXPECT_EQ(f.programFails[0].block, 9u);
    EXPECT_EQ(f.programFails[0].page, 3);
    EXPECT_EQ(f.programFails[0].after, 1u);
    // "11" names neither a page nor a count. The missing page is kept as -1 and the missing count
    // as 0, so the first program of the block already fails.
    EXPECT_EQ(f.programFails[1].page, -1);
    EXPECT_EQ(f.programFails[1].after, 0u);
    ASSERT_EQ(f.bitFlips.size(), 1u);
    EXPECT_EQ(f.bitFlips[0].count, 4u);
    EXPECT_DOUBLE_EQ(f.randomBitflipRate, 1e-6);
    ASSERT_EQ(f.dmaErrors.size(), 1u);
    EXPECT_EQ(f.dmaErrors[0].transfer, 7u);
    EXPECT_EQ(f.dmaErrors[0].kind, sim::DmaFault::Addr);
    EXPECT_EQ(f.powerCutAfter, 40);
    EXPECT_EQ(f.seed, 42u);
    EXPECT_TRUE(f.writeProtect);
}

TEST(NandOptions, RandomBitflipsTakeTheRatesTheHelpShows)
{
    struct Case {
        const char *text;
        double rate;
    };
    // 1e-400 lies between 0 and 1 but below the smallest double: no flips.
    const Case cases[] = {{"1e-6", 1e-6}, {"5E-7", 5e-7}, {"0.25", 0.25}, {"1", 1}, {"0", 0}, {"1e-400", 0}};
    for (const Case &c : cases) {
        sim::NandFaults f;
        EXPECT_EQ(parseFaults({"--random-bitflips", c.text}, f), "") << c.text;
        EXPECT_DOUBLE_EQ(f.randomBitflipRate, c.rate) << c.text;
    }
}

// Each case needs only a part of the message to match. An accepted command line returns an empty
// string, in which none of these texts can be found, so it fails the case as well.
TEST(NandOptions, ErrorsAreReportedAsText)
{
    struct Case {
        std::vector<std::string> args;
        const char *text;
    };
    // Expanded, these ranges would make about a thousand million block numbers (1000 * 1048577).
    // The bounds therefore have to be checked first, and the error names 1024, the first block
    // past the end.
    std::string thousandRanges = "0-1048576";
    for (int i = 1; i < 1000; ++i)
        thousandRanges += ",0-1048576";
    // Many values lie just one past their limit, such as page 64, sector 4 and count 4097.
    // 4294967296 and 18446744073709551616 are 2^32 and 2^64: cut to 32 or 64 bits they would
    // become a valid 0, so the check must come before any narrowing.
    const Case cases[] = {
        {{"--bad-blocks", "3,x"}, "--bad-blocks: bad value"},
        {{"--bad-blocks", "9-3"}, "--bad-blocks: bad value"},
        {{"--fail-erase", "5@"}, "--fail-erase"},
        {{"--fail-program", "1:2:3"}, "--fail-program"},
        {{"--bitflips", "1:2:3"}, "--bitflips"},
        {{"--random-bitflips", "2"}, "--random-bitflips"},
        {{"--dma-error", "0"}, "--dma-error"},
        {{"--dma-error", "3:bus"}, "--dma-error"},
        {{"--power-cut", "-1"}, "--power-cut"},
        {{"--seed"}, "--seed needs a value"},
        {{"--write-protect=1"}, "--write-protect takes no value"},
        {{"--write-protect=true"}, "--write-protect takes no value"},
        // Every number against what it can mean, before a range is taken.
        {{"--bad-blocks", thousandRanges}, "--bad-blocks: block 1024 is beyond the last block 1023"},
        {{"--bad-blocks", "4294967296"}, "--bad-blocks: block 4294967296 is beyond the last block 1023"},
        {{"--fail-erase", "1024"}, "--fail-erase: block 1024 is beyond the last block 1023"},
        {{"--fail-erase", "5@4294967296"}, "--fail-erase: N 4294967296 is out of range (0 to 4294967295)"},
        {{"--fail-program", "3:64"}, "--fail-program: page 64 is out of range (0 to 63)"},
        {{"--bitflips", "1:0:4:1"}, "--bitflips: sector 4 is out of range (0 to 3)"},
        {{"--bitflips", "1:0:0:4097"}, "--bitflips: count 4097 is out of range (0 to 4096)"},
        {{"--power-cut", "4611686018427387905"},
         "--power-cut: 4611686018427387905 is out of range (0 to 4611686018427387904)"},
        {{"--seed", "18446744073709551616"}, "--seed: 18446744073709551616 is out of range"},
        {{"--random-bitflips", " 1e-6"}, "--random-bitflips: bad value"},
        {{"--random-bitflips", "-0"}, "--random-bitflips: bad value"},
        {{"--random-bitflips", "0x1p-20"}, "--random-bitflips: bad value"},
        {{"--random-bitflips", "1e400"}, "--random-bitflips: 1e400 is out of range (0 to 1)"},
        // One value each for these; a transfer fails one way.
        {{"--power-cut", "5", "--power-cut", "100000"}, "--power-cut given twice"},
        {{"--seed", "1", "--seed=2"}, "--seed given twice"},
        {{"--random-bitflips", "0", "--random-bitflips", "0"}, "--random-bitflips given twice"},
        {{"--dma-error", "7:read", "--dma-error", "7:addr"},
         "--dma-error: transfer 7 is given both a read and an address error"},
        // What the parser does not know is named, before what it misses
        // without it; a flag is one value too.
        {{"--nonsense"}, "--nonsense: unknown option"},
        {{"-x", "--seed"}, "-x: unknown option"},
        {{"--write-protect", "--write-protect"}, "--write-protect given twice"},
    };
    for (const Case &c : cases) {
        sim::NandFaults f;
        std::string err = parseFaults(c.args, f);
        EXPECT_NE(err.find(c.text), std::string::npos) << c.text << ": " << err;
    }
    // A configuration filled in by code does not pass through the option parser, so
    // validateNandConfig has to hold the same limit: blocks run from 0 to 1023.
    sim::NandConfig cfg;
    cfg.faults.badBlocks = {1024};
    std::string err;
    EXPECT_FALSE(sim::validateNandConfig(cfg, err));
    EXPECT_NE(err.find("beyond the last block"), std::string::npos) << err;
}

TEST(NandChip, FreshChipFactoryMarksAndProgramOnlyClearsBits)
{
    FlashFixture f;
    sim::NandConfig cfg;
    cfg.faults.badBlocks = {6, 1023};
    f.chip(cfg);
    sim::NandChip &chip = f.soc.flash().chip();
    std::vector<uint8_t> page(2112);
    // A bad block carries its mark in the first spare byte, offset 2048, of its first two pages.
    // With 64 pages to a block, block 6 has them in pages 384 and 385.
    for (uint32_t p : {6u * 64, 6u * 64 + 1, 1023u * 64, 1023u * 64 + 1}) {
        chip.peek(p, page.data());
        EXPECT_EQ(page[2048], 0x00) << p;
        // The mark has been checked; overwriting it in the copy lets one loop demand 0xFF of the
        // whole page.
        page[2048] = 0xFF;
        for (uint8_t b : page)
            ASSERT_EQ(b, 0xFF);
    }
    // The third page of a marked block and the first page of the block after it must be untouched.
    EXPECT_TRUE(chip.isErased(6 * 64 + 2));
    EXPECT_TRUE(chip.isErased(7 * 64));

    ASSERT_TRUE(f.configure());
    PageResult a, b;
    auto end = f.run([&] {
        fill(0xF0);
        a = programPages(2, 0, 1, g_main, g_spare, NAND_AREA_MAIN_RAW);
        // No erase comes between the two programs, so the bits combine by AND: 0xF0 & 0x0F leaves
        // 0x00, not the 0x0F written last.
        fill(0x0F);
        b = programPages(2, 0, 1, g_main, g_spare, NAND_AREA_MAIN_RAW);
        readPages(2, 0, 1, g_back, g_backSpare, NAND_AREA_MAIN_RAW);
    });
    ASSERT_EQ(end, sim::RunEnd::None) << f.soc.endMessage();
    EXPECT_EQ(a.status, 0xE0u);
    EXPECT_EQ(b.status, 0xE0u);
    for (UINT8 v : g_back)
        ASSERT_EQ(v, 0x00);
    const sim::NandCounters &n = chip.counters();
    EXPECT_EQ(n.pagePrograms, 2u);
    // The four peeks above are not counted; only the read that went through the controller is.
    EXPECT_EQ(n.pageReads, 1u);
    EXPECT_EQ(n.blockErases, 0u);
}

TEST(NandChip, EraseAndProgramFailures)
{
    FlashFixture f;
    sim::NandConfig cfg;
    // The fields are block and number of good operations first, with the page between them for
    // programs. Block 5 fails after two erases, page 3 of block 9 after one program, and block 11
    // at once.
    cfg.faults.eraseFails.push_back({5, 2});
    cfg.faults.programFails.push_back({9, 3, 1});
    cfg.faults.programFails.push_back({11, -1, 0});
    f.chip(cfg);
    ASSERT_TRUE(f.configure());
    std::vector<UINT32> erases;
    PageResult p3a, p3b, p4, p11;
    auto end = f.run([&] {
        // Four erases show both sides of the count: two pass, then the third and the fourth both
        // fail, so the fault stays once it has begun.
        for (int i = 0; i < 4; ++i)
            erases.push_back(eraseBlock(5));
        fill(0x00);
        p3a = programPages(9, 3, 1, g_main, g_spare, NAND_AREA_MAIN_ECC);
        p3b = programPages(9, 3, 1, g_main, g_spare, NAND_AREA_MAIN_ECC);
        // Same block, next page: it must pass, because the fault is tied to page 3.
        p4 = programPages(9, 4, 1, g_main, g_spare, NAND_AREA_MAIN_ECC);
        p11 = programPages(11, 0, 1, g_main, g_spare, NAND_AREA_MAIN_ECC);
    });
    ASSERT_EQ(end, sim::RunEnd::None) << f.soc.endMessage();
    EXPECT_EQ(erases, (std::vector<UINT32>{0xE0, 0xE0, 0x800000E1, 0x800000E1}));
    EXPECT_EQ(p3a.status, 0xE0u);
    EXPECT_EQ(p3b.status, 0x800000E1u);
    EXPECT_EQ(p4.status, 0xE0u);
    EXPECT_EQ(p11.status, 0x800000E1u);
    EXPECT_TRUE(f.soc.flash().chip().isErased(11 * 64)) << "a failed program leaves the page as it was";
    EXPECT_EQ(f.soc.flash().chip().counters().eraseFailures, 2u);
    // The two are p3b and p11.
    EXPECT_EQ(f.soc.flash().chip().counters().programFailures, 2u);
}

// A program of several pages stops at the first that fails: the pages after
// it are neither taken from memory nor programmed, and the transfer completes
// with the failed status (here the second page's source is not memory at all).
TEST(NandChip, MultiPageProgramStopsAtTheFailingPage)
{
    FlashFixture f;
    sim::NandConfig cfg;
    cfg.faults.programFails.push_back({9, 0, 0});
    f.chip(cfg);
    ASSERT_TRUE(f.configure());
    // The spare buffer covers both pages (2 * 64 = 128), so only the second page's main data is
    // missing. A model that went on to fetch it could not end the run with None.
    zelvhost::DmaBuffer onePage(2048, 0x00), spare(128, 0xFF);
    PageResult r;
    auto end = f.run([&] { r = programPages(9, 0, 2, onePage.data(), spare.data(), NAND_AREA_MAIN_ECC); });
    ASSERT_EQ(end, sim::RunEnd::None) << f.soc.endMessage();
    EXPECT_EQ(r.status, 0x800000E1u);
    EXPECT_EQ(r.fioDma, 0);
    EXPECT_TRUE(f.soc.flash().chip().isErased(9 * 64 + 1));
    EXPECT_EQ(f.soc.flash().chip().counters().programFailures, 1u);
}

TEST(NandChip, WriteProtectRefusesEraseAndProgram)
{
    FlashFixture f;
    sim::NandConfig cfg;
    cfg.faults.writeProtect = true;
    f.chip(cfg);
    ASSERT_TRUE(f.configure());
    // Starts at a value that is not the expected status, so a run that ends before the erase is
    // caught by the check below.
    UINT32 e = 0;
    PageResult p;
    f.run([&] {
        e = eraseBlock(1);
        // All zeros, so a program that got through would leave page 64, the first of block 1,
        // visibly not erased.
        fill(0);
        p = programPages(1, 0, 1, g_main, g_spare, NAND_AREA_MAIN_RAW);
    });
    // Unlike the 0x800000E1 of a failed operation, bit 0 is clear here, so a refusal can be told
    // from a failure.
    EXPECT_EQ(e, 0x80000060u);
    EXPECT_EQ(p.status, 0x80000060u);
    EXPECT_TRUE(f.soc.flash().chip().isErased(64));
}

TEST(NandChip, DmaErrorsOnAChosenTransfer)
{
    struct Case {
        sim::DmaFault::Kind kind;
        int fio;
    };
    // fdma is -1 for both kinds of error; only fioDma, -1 or -2, tells a read error from an
    // address error.
    for (const Case &c : {Case{sim::DmaFault::Read, -1}, Case{sim::DmaFault::Addr, -2}}) {
        FlashFixture f;
        sim::NandConfig cfg;
        // Transfers are numbered from 1: the program is the first, so the fault meets the first
        // read and the second read must work again.
        cfg.faults.dmaErrors.push_back({2, c.kind});
        f.chip(cfg);
        ASSERT_TRUE(f.configure());
        PageResult first, second, third;
        f.run([&] {
            fill(0x33);
            first = programPages(3, 0, 1, g_main, g_spare, NAND_AREA_MAIN_ECC);
            // On the second pass of the loop the buffer still holds 0x33 from the first.
            // Overwriting it proves that the final 0x33 came from this pass's transfer.
            std::memset(g_back, 0x77, sizeof g_back);
            second = readPages(3, 0, 1, g_back, g_backSpare, NAND_AREA_MAIN_ECC);
            third = readPages(3, 0, 1, g_back, g_backSpare, NAND_AREA_MAIN_ECC);
        });
        EXPECT_EQ(first.fioDma, 0);
        EXPECT_EQ(second.fioDma, c.fio);
        EXPECT_EQ(second.fdma, -1);
        EXPECT_EQ(third.fioDma, 0);
        EXPECT_EQ(third.fdma, 0);
        EXPECT_EQ(g_back[0], 0x33);
    }
}

TEST(NandChip, PowerCutLeavesAPartialOperationAndEndsTheRun)
{
    for (bool erase : {false, true}) {
        FlashFixture f;
        sim::NandConfig cfg;
        cfg.faults.powerCutAfter = 1;   // the first write operation completes, the second is cut
        f.chip(cfg);
        ASSERT_TRUE(f.configure());
        bool after = false;
        auto end = f.run([&] {
            fill(0x00);
            // Page 40 lies in the second half of the block (pages 32 to 63), the part that an
            // erase cut halfway must leave alone.
            programPages(8, 40, 1, g_main, g_spare, NAND_AREA_MAIN_RAW);
            if (erase)
                eraseBlock(8);
            else
                programPages(8, 41, 1, g_main, g_spare, NAND_AREA_MAIN_RAW);
            after = true;
        });
        EXPECT_EQ(end, sim::RunEnd::PowerCut);
        // The cut ends the run inside the operation, so control never comes back to the lambda.
        EXPECT_FALSE(after);
        // The message counts pages over the whole chip: 8 * 64 + 41 = 553.
        EXPECT_NE(f.soc.endMessage().find(erase ? "erase of block 8" : "program of page 553"), std::string::npos)
            << f.soc.endMessage();
        sim::NandChip &chip = f.soc.flash().chip();
        std::vector<uint8_t> page(2112);
        if (erase) {
            EXPECT_TRUE(chip.isErased(8 * 64 + 31));
            EXPECT_FALSE(chip.isErased(8 * 64 + 40)) << "the second half keeps its data";
        } else {
            chip.peek(8 * 64 + 41, page.data());
            // The cut falls in the middle of the 2048 main bytes: byte 1023 is the last one
            // programmed and byte 1024 is still erased.
            EXPECT_EQ(page[1023], 0x00);
            EXPECT_EQ(page[1024], 0xFF);
        }
    }
}

TEST(NandChip, RandomBitFlipsAreSeededAndCounted)
{
    // Builds a new chip for each call and always reads the same eight pages, so the seed is the
    // only thing that can change the count.
    auto flipsWith = [](uint64_t seed) {
        FlashFixture f;
        sim::NandConfig cfg;
        cfg.faults.randomBitflipRate = 1e-3;
        cfg.faults.seed = seed;
        f.chip(cfg);
        EXPECT_TRUE(f.configure());
        f.run([] {
            for (int i = 0; i < 8; ++i)
                readPages(1, i, 1, g_back, g_backSpare, NAND_AREA_MAIN_RAW);
        });
        return f.soc.flash().chip().counters().bitsFlipped;
    };
    uint64_t a = flipsWith(7), b = flipsWith(7);
    EXPECT_EQ(a, b);
    // A page has 2112 * 8 = 16896 bits. The spread around 135 is about 12, so the bounds leave
    // room for an unlucky seed but still catch a rate that is wrong by a factor of three.
    EXPECT_GT(a, 60u);    // about 8 * 16896 * 1e-3 = 135
    EXPECT_LT(a, 250u);
}

TEST(NandChip, ImageFileInTheNanddumpLayoutPersists)
{
    std::string path = ::testing::TempDir() + "/nand_image_test.bin";
    // A file left by an earlier run would be loaded in place of a new chip.
    std::remove(path.c_str());
    {
        // The inner scope destroys the fixture, and the chip with it, before the file is examined.
        FlashFixture f;
        sim::NandConfig cfg;
        cfg.imagePath = path;
        cfg.faults.badBlocks = {2};
        f.chip(cfg);
        ASSERT_TRUE(f.configure());
        f.run([] {
            fill(0x42);
            programPages(5, 7, 1, g_main, g_spare, NAND_AREA_MAIN_RAW);
        });
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 1024 blocks * 64 pages * 2112 bytes: each page is stored with its spare bytes and the file
    // has no header.
    EXPECT_EQ(st.st_size, 138412032);
    FILE *fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    uint8_t b[2] = {};
    // Pages follow one another, so page 5 * 64 + 7 = 327 starts at 327 * 2112 = 690624.
    std::fseek(fp, (5L * 64 + 7) * 2112, SEEK_SET);
    ASSERT_EQ(std::fread(b, 1, 1, fp), 1u);
    // Page 129 is the second page of bad block 2; its first spare byte is at 129 * 2112 + 2048 =
    // 274496.
    std::fseek(fp, (2L * 64 + 1) * 2112 + 2048, SEEK_SET);
    ASSERT_EQ(std::fread(b + 1, 1, 1, fp), 1u);
    std::fclose(fp);
    EXPECT_EQ(b[0], 0x42);
    EXPECT_EQ(b[1], 0x00) << "factory mark of page 1";
    {
        FlashFixture f;
        sim::NandConfig cfg;
        // Nothing is programmed in this scope, so the 0x42 below can only have come from the file.
        cfg.imagePath = path;
        f.chip(cfg);
        std::vector<uint8_t> page(2112);
        f.soc.flash().chip().peek(5 * 64 + 7, page.data());
        EXPECT_EQ(page[0], 0x42);
        EXPECT_EQ(page[2048], 0xFF);
    }
    {
        // A file of one byte cannot be a chip image; it has to be refused with a message that
        // names the size needed.
        FILE *t = std::fopen((path + ".short").c_str(), "wb");
        std::fputc(0, t);
        std::fclose(t);
        zelvtest::SocRig rig(0);
        sim::NandConfig cfg;
        cfg.imagePath = path + ".short";
        std::string err;
        EXPECT_FALSE(rig.configureChip(cfg, err));
        EXPECT_NE(err.find("138412032"), std::string::npos) << err;
        std::remove(cfg.imagePath.c_str());
    }
    std::remove(path.c_str());
}
