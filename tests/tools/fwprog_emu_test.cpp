#include <gtest/gtest.h>

#include "ElfFile.h"
#include "EmuTestSupport.h"
#include "Emulator.h"
#include "HostRun.h"
#include "Soc.h"
#include "SocRig.h"
#include "ZelvTestProgBody.h"

#include <cstring>
#include <filesystem>

using emutest::words;

// Every way a run ends, on small hand-assembled images.
TEST(FwprogEmu, EveryStopConditionEndsTheRunWithItsReason)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> image;
        sim::RunEnd end;
        const char *text;
    };
    const Case cases[] = {
        {"jump to 0", words({0xE3A0F000}), sim::RunEnd::JumpToZero, "jump to address 0"},
        {"undefined", words({0xE3A00000, 0xE7F000F0}), sim::RunEnd::CpuFault, "undefined instruction 0xE7F000F0 at 0x00100004"},
        {"breakpoint", words({0xE1200070}), sim::RunEnd::CpuFault, "breakpoint at 0x00100000"},
        {"supervisor call", words({0xEF000000}), sim::RunEnd::CpuFault, "supervisor call at 0x00100000"},
        {"unmapped read", words({0xE3A01202, 0xE5910000}), sim::RunEnd::CpuFault, "unmapped read of 4 bytes at 0x20000000"},
        {"unmapped write", words({0xE3A01202, 0xE5810000}), sim::RunEnd::CpuFault, "unmapped write of 4 bytes at 0x20000000"},
        {"unmapped fetch", words({0xE3A0F202}), sim::RunEnd::CpuFault, "unmapped instruction fetch"},
        // Two blocks that branch to each other: a loop, but no block branches to itself.
        {"budget", words({0xEAFFFFFF, 0xEAFFFFFD}), sim::RunEnd::Budget, "instruction budget of 100000 exhausted at 0x0010000"},
        {"halt", words({0xEAFFFFFE}), sim::RunEnd::Halt, "branch to itself at 0x00100000"},
        // mov r0, #0, then a block that counts in r0 and branches back to itself.
        {"halt in a loop with a body", words({0xE3A00000, 0xE2800001, 0xEAFFFFFD}), sim::RunEnd::Halt, "branch to itself at 0x00100008"},
        // A conditional branch back is a loop that may end: the budget ends it.
        {"conditional branch to itself", words({0xE3500001, 0x1AFFFFFD}), sim::RunEnd::Budget, "budget"},
        // A model error stops the CPU: without the stop, the loop behind
        // the store would run into the budget.
        {"model error", words({0xE3A014EF, 0xE5810000, 0xEAFFFFFE}), sim::RunEnd::ModelError, "no block claims the write of 0x00000000 at 0xEF000000"},
        {"byte register", words({0xE3A014EC, 0xE5C10000, 0xEAFFFFFE}), sim::RunEnd::ModelError, "1-byte write at 0xEC000000"},
        {"wait for interrupt", words({0xE320F003, 0xEAFFFFFD}), sim::RunEnd::Halt, "wfi at 0x00100000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emu::Emulator e;
        ASSERT_TRUE(e.load(c.image));
        emu::RunOptions opt;
        opt.maxInstructions = 100000;
        emu::RunResult r = e.run(opt);
        EXPECT_EQ(r.end, c.end) << r.message;
        EXPECT_NE(r.message.find(c.text), std::string::npos) << r.message;
        EXPECT_LE(r.instructions, 100002u) << "more than the budget and the two-word block it ended in";
        if (c.end == sim::RunEnd::Halt) {
            EXPECT_LT(r.instructions, 10u) << "the halt was seen late";
        }
        if (c.end == sim::RunEnd::ModelError) {
            EXPECT_LT(r.instructions, 1000u) << "the CPU ran on after the model error";
        }
        EXPECT_EQ(e.soc().end(), c.end);
    }
}

// Without an image map the emulator cannot tell code from data: it runs
// nothing rather than redirect MPIDR reads that might be data.
TEST(FwprogEmu, MpidrWithoutAnImageMapRunsNothing)
{
    emu::Emulator e;
    ASSERT_TRUE(e.load(words({0xEE104FB0, 0xE3A0F000})));   // mrc p15, 0, r4, c0, c0, 5; mov pc, #0
    emu::RunOptions opt;
    opt.mpidr = 0x80000001u;
    emu::RunResult r = e.run(opt);
    EXPECT_EQ(r.end, sim::RunEnd::ModelError) << r.message;
    EXPECT_NE(r.message.find("without the image's code ranges"), std::string::npos) << r.message;
    EXPECT_EQ(r.instructions, 0u);
    uint32_t w = 0;
    ASSERT_TRUE(e.readMem(emu::kLoadAddr, &w, 4));
    EXPECT_EQ(w, 0xEE104FB0u);
}

TEST(FwprogEmu, DmaMemoryIsTheEmulatedDram)
{
    emu::Emulator e;
    ASSERT_TRUE(e.load(words({0xE3A0F000})));
    uint32_t v = 0;
    ASSERT_TRUE(e.soc().mem().read32(0x00100000u, &v));
    EXPECT_EQ(v, 0xE3A0F000u);
    ASSERT_TRUE(e.soc().mem().write32(0x013C0000u, 0xB0329AC3u));
    ASSERT_TRUE(e.readMem(0x013C0000u, &v, 4));
    EXPECT_EQ(v, 0xB0329AC3u);
    EXPECT_FALSE(e.soc().mem().read32(emu::kDramSize - 2, &v)) << "beyond DRAM";
    EXPECT_FALSE(e.soc().mem().write32(0xE0000000u, 0)) << "a peripheral window is no DMA memory";
}

// With the image's ELF beside it, the SoC's DMA may read the image's code
// and constants but not write them, as in the host build: a write there is
// refused and leaves the bytes as they were. Its data, the payload aside,
// and its zero-initialised and uncleared memory take a write.
TEST(FwprogEmu, DmaMayNotWriteTheImagesCodeAndConstants)
{
    const std::string elfPath = emutest::targetImage("fwprog", ".elf");
    const std::string binPath = emutest::targetImage("fwprog", ".bin");
    if (!emutest::fileExists(elfPath) || !emutest::fileExists(binPath))
        GTEST_SKIP() << elfPath << " is not built (cmake --preset target && cmake --build --preset target)";
    elf::File elf;
    ASSERT_TRUE(elf.load(elfPath)) << elf.error();
    const std::vector<uint8_t> image = emutest::readFile(binPath);
    std::string why;
    std::optional<emu::ImageMap> map = emu::readImageMap(elfPath, image, emu::kLoadAddr, why);
    ASSERT_TRUE(map) << why;
    emu::Emulator e;
    ASSERT_TRUE(e.load(image));
    e.setImageMap(*map);
    sim::Memory &mem = e.soc().mem();
    auto sym = [&](const char *name) {
        std::optional<elf::Symbol> s = elf.symbol(name);
        EXPECT_TRUE(s.has_value()) << "no symbol " << name;
        return s ? s->value & ~1u : 0u;
    };
    uint32_t bstBlob = 0;
    ASSERT_TRUE(mem.read32(sym("begin_bst_image"), &bstBlob));

    const struct {
        const char *what;
        uint32_t addr;
        bool writable;
    } cases[] = {
        {"code", sym("main"), false},
        {"constants", sym("ZelvFW_PartitionSize"), false},
        {"the payload", bstBlob, false},
        {"initialised data", sym("g_MainBbtDesc"), true},
        {"zero-initialised data", sym("g_Bbt"), true},
        {"memory not cleared at start-up", sym("g_FioNandBuf"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.addr, 0u);
        uint8_t was[16], now[16];
        ASSERT_TRUE(mem.read(c.addr, was, sizeof was)) << "the DMA reads every part of the image";
        if (c.addr < emu::kLoadAddr + image.size()) {
            EXPECT_EQ(std::memcmp(was, &image[c.addr - emu::kLoadAddr], sizeof was), 0) << "the image's bytes";
        }
        uint8_t fill[sizeof was];
        std::memset(fill, 0xA5, sizeof fill);
        EXPECT_EQ(mem.write(c.addr, fill, sizeof fill), c.writable);
        EXPECT_EQ(mem.readOnly(c.addr, sizeof fill), !c.writable);
        // A write that ends on the first of these bytes fares as one on them all.
        EXPECT_EQ(mem.write(c.addr - 15, fill, sizeof fill), c.writable);
        ASSERT_TRUE(e.readMem(c.addr, now, sizeof now));
        EXPECT_EQ(std::memcmp(now, c.writable ? fill : was, sizeof now), 0);
    }
    // The host's own writes reach the code all the same (a test's patch of it).
    const uint32_t branchToItself = 0xEAFFFFFEu;
    uint32_t w = 0;
    EXPECT_TRUE(e.writeMem(sym("main"), &branchToItself, 4));
    ASSERT_TRUE(mem.read32(sym("main"), &w));
    EXPECT_EQ(w, branchToItself);
}

// Bad input: one line on standard error, status 2, no file written.
TEST(FwprogEmu, BadInputExitsWithStatus2AndWritesNothing)
{
    std::string dir = emutest::scratchDir("bad-input");
    std::string empty = dir + "/empty.bin", big = dir + "/big.bin", good = dir + "/good.bin", elf = dir + "/elf.bin",
                shortImg = dir + "/short.bin", cut = dir + "/cut.bin", reset = dir + "/reset.bin";
    emutest::writeFile(empty, {});
    emutest::writeFile(big, std::vector<uint8_t>(emu::kMaxImageSize + 1, 0));
    std::vector<uint8_t> ok = emutest::vectorImage({0xE3A0F000});
    emutest::writeFile(good, ok);
    std::vector<uint8_t> notImage = ok;
    notImage[0] = 0x7F, notImage[1] = 'E', notImage[2] = 'L', notImage[3] = 'F';
    emutest::writeFile(elf, notImage);
    emutest::writeFile(shortImg, std::vector<uint8_t>(ok.begin(), ok.begin() + 0x50));
    // The undefined-instruction vector leads to 0x1FC, past the end.
    std::vector<uint8_t> cutImg = ok;
    cutImg[4] = 0x7C, cutImg[5] = 0, cutImg[6] = 0, cutImg[7] = 0xEA;
    emutest::writeFile(cut, cutImg);
    std::vector<uint8_t> resetImg = ok;
    resetImg[0] = 0x17;   // b 0x64: not the reset handler's place
    emutest::writeFile(reset, resetImg);
    // A record address whose 68 bytes would wrap past 0xFFFFFFFF into DRAM.
    std::string wrap = dir + "/wrap.bin";
    std::vector<uint8_t> wrapImg = ok;
    wrapImg[0x40] = 0xF0, wrapImg[0x41] = 0xFF, wrapImg[0x42] = 0xFF, wrapImg[0x43] = 0xFF;
    emutest::writeFile(wrap, wrapImg);
    std::string transcript = dir + "/t.txt", trace = dir + "/r.txt";
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string text;
    };
    const Case cases[] = {
        {"missing image", {"--image", dir + "/none.bin", "--transcript", transcript, "--trace", trace}, "none.bin: cannot be read (No such file"},
        {"empty image", {"--image", empty, "--transcript", transcript, "--trace", trace}, empty + ": empty, not a target image"},
        {"image too large", {"--image", big, "--transcript", transcript, "--trace", trace}, big + ": more than the 19791872 bytes from 0x00100000 to 0x013E0000, not a target image"},
        {"not an image", {"--image", elf, "--transcript", transcript, "--trace", trace}, elf + ": not a target image of this utility"},
        {"reset vector elsewhere", {"--image", reset, "--transcript", transcript}, reset + ": not a target image of this utility"},
        {"shorter than the vector block", {"--image", shortImg, "--transcript", transcript}, shortImg + ": truncated: 80 bytes"},
        {"vector past the end", {"--image", cut, "--transcript", transcript}, "leads to offset 0x000001FC"},
        {"record address wrapping", {"--image", wrap, "--transcript", transcript}, "(word 0x00000040 is 0xFFFFFFF0)"},
        {"unknown option", {"--image", good, "--transcript", transcript, "--flash", "x"}, "fwprog-emu: --flash: unknown option"},
        {"bad budget", {"--image", good, "--transcript", transcript, "--max-instructions", "0"}, "--max-instructions"},
        {"MPIDR without the image's ELF", {"--image", good, "--transcript", transcript, "--mpidr", "0x80000001"},
         "--mpidr needs the image's ELF beside it to find its code: cannot open " + dir + "/good.elf"},
        {"unwritable transcript", {"--image", good, "--trace", trace, "--transcript", dir + "/no/such/dir/t.txt"}, "cannot be written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emutest::ToolRun r = emutest::runEmu(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(emutest::fileExists(transcript));
        EXPECT_FALSE(emutest::fileExists(trace));
    }
    std::filesystem::remove_all(dir);
}

// A run that does not reach the jump to address 0 ends the tool with status
// 3; one that reaches it without a valid record with status 1.
TEST(FwprogEmu, HowTheRunEndsGivesTheExitStatus)
{
    std::string dir = emutest::scratchDir("faults");
    emutest::writeFile(dir + "/udf.bin", emutest::vectorImage({0xE7F000F0}));
    emutest::writeFile(dir + "/loop.bin", emutest::vectorImage({0xEAFFFFFF, 0xEAFFFFFD}));
    emutest::writeFile(dir + "/halt.bin", emutest::vectorImage({0xE3A00000, 0xEAFFFFFE}));
    emutest::writeFile(dir + "/jump.bin", emutest::vectorImage({0xE3A0F000}));
    // Stores the record's magic (0xB0329AC3) at 0x013C0000, then jumps to 0.
    emutest::writeFile(dir + "/record.bin", emutest::vectorImage({0xE59F1008, 0xE59F0008, 0xE5810000, 0xE3A0F000,
                                                                  0x013C0000, 0xB0329AC3}));
    emutest::ToolRun r = emutest::runEmu({"--image", dir + "/udf.bin", "--transcript", dir + "/t.txt"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("undefined instruction"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("did not reach the jump to address 0"), std::string::npos) << r.err;
    EXPECT_TRUE(emutest::fileExists(dir + "/t.txt"));
    r = emutest::runEmu({"--image", dir + "/loop.bin", "--max-instructions", "5000"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("budget of 5000 exhausted"), std::string::npos) << r.err;
    // A halt ends the run where it is, long before the default budget.
    r = emutest::runEmu({"--image", dir + "/halt.bin"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("run ended: firmware halted: branch to itself at 0x00100064\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("emulator: 4 instructions, pc 0x00100064"), std::string::npos) << r.err;
    r = emutest::runEmu({"--image", dir + "/jump.bin", "--record", dir + "/rec.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("magic 0x00000000 (wrong)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the result record's magic is wrong"), std::string::npos) << r.err;
    r = emutest::runEmu({"--image", dir + "/record.bin", "--record", dir + "/rec.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("verdict: SUCCESS"), std::string::npos) << r.err;
    std::vector<uint8_t> rec = emutest::readFile(dir + "/rec.bin");
    ASSERT_EQ(rec.size(), 68u);
    EXPECT_EQ(rec[0] | rec[1] << 8 | rec[2] << 16 | uint32_t(rec[3]) << 24, 0xB0329AC3u);
    std::filesystem::remove_all(dir);
}

// The test program's console output in the emulator is the host build's,
// byte for byte, and so is its register trace.
TEST(FwprogEmu, TestProgramTranscriptAndTraceEqualTheHostBuild)
{
    std::string image = emutest::targetImage("testprog", ".bin");
    if (!emutest::fileExists(image))
        GTEST_SKIP() << image << " is not built (cmake --preset target && cmake --build --preset target)";

    zelvtest::SocRig rig(0);
    sim::Soc &host = rig.soc;
    host.trace().setKeep(true);
    EXPECT_EQ(zelvhost::run(host, [] { ZelvTestProg_Body(); }), sim::RunEnd::None);
    std::string hostTrace;
    for (const sim::Access &a : host.trace().accesses())
        hostTrace += sim::formatAccess(a) + "\n";

    std::string dir = emutest::scratchDir("testprog");
    // The test program leaves no result record: the tool calls that a failure.
    emutest::ToolRun r = emutest::runEmu({"--image", image, "--transcript", dir + "/t.txt", "--trace", dir + "/r.txt"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("run ended: jump to address 0"), std::string::npos) << r.err;
    std::string emuTranscript = emutest::readText(dir + "/t.txt");
    EXPECT_EQ(emuTranscript, host.transcript());
    EXPECT_EQ(r.out, emuTranscript) << "the console is copied to standard output";
    EXPECT_EQ(emutest::readText(dir + "/r.txt"), hostTrace);

    r = emutest::runEmu({"--image", image, "--quiet"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    std::filesystem::remove_all(dir);
    EXPECT_NE(host.transcript().find("- done -"), std::string::npos) << host.transcript();
}
