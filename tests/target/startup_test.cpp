// The reset handler in the emulated target: the state in which main starts
// on core 0, and the other cores parked.
#include <gtest/gtest.h>

#include "ElfFile.h"
#include "EmuTestSupport.h"
#include "Emulator.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr uint8_t kFill = 0x5A;

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string elfPath = emutest::targetImage("testprog", ".elf");
        std::string binPath = emutest::targetImage("testprog", ".bin");
        if (!emutest::fileExists(elfPath) || !emutest::fileExists(binPath))
            GTEST_SKIP() << elfPath << " is not built (cmake --preset target && cmake --build --preset target)";
        ASSERT_TRUE(elf.load(elfPath)) << elf.error();
        image = emutest::readFile(binPath);
        ASSERT_TRUE(emu.load(image));
        std::string why;
        map = emu::readImageMap(elfPath, image, emu::kLoadAddr, why);
        ASSERT_TRUE(map) << why;
        emu.setImageMap(*map);
        // Memory as a previous user left it: everything from the end of the
        // loaded bytes up to the end of the stacks holds a pattern.
        fillFrom = sym("__noinit_start");
        fillTo = sym("end");
        std::vector<uint8_t> junk(fillTo - fillFrom, kFill);
        ASSERT_TRUE(emu.writeMem(fillFrom, junk.data(), junk.size()));
    }
    uint32_t sym(const char *name)
    {
        auto s = elf.symbol(name);
        EXPECT_TRUE(s.has_value()) << "no symbol " << name;
        return s ? s->value : 0;
    }
    // Bytes of [from, to) that differ from want.
    size_t countNot(uint32_t from, uint32_t to, uint8_t want)
    {
        std::vector<uint8_t> b(to - from);
        EXPECT_TRUE(emu.readMem(from, b.data(), b.size()));
        return static_cast<size_t>(std::count_if(b.begin(), b.end(), [&](uint8_t v) { return v != want; }));
    }

    elf::File elf;
    std::optional<emu::ImageMap> map;
    std::vector<uint8_t> image;
    emu::Emulator emu;
    uint32_t fillFrom = 0, fillTo = 0;
};

} // namespace

TEST_F(Startup, MainStartsInSupervisorModeWithEveryStackVfpAndClearedBss)
{
    emu::RunOptions opt;
    opt.stopAt = sym("main");
    opt.maxInstructions = 1000000;
    emu::RunResult r = emu.run(opt);
    ASSERT_EQ(r.end, sim::RunEnd::None) << r.message;
    ASSERT_EQ(r.pc, sym("main"));

    uint32_t cpsr = emu.reg(UC_ARM_REG_CPSR);
    EXPECT_EQ(cpsr & 0xFFu, 0xD3u) << "Supervisor, IRQ and FIQ masked, ARM state";
    EXPECT_EQ(emu.reg(UC_ARM_REG_SP), sym("__svc_stack_end"));
    EXPECT_EQ(emu.reg(UC_ARM_REG_FPSCR), 0x03000000u) << "default NaN, flush-to-zero, round to nearest, no trap";
    EXPECT_EQ(emu.reg(UC_ARM_REG_FPEXC), 0x40000000u);
    // CPACR is not checked: Unicorn's Cortex-A9 reads it back as 0 whatever
    // was written, and does not gate the VFP on it.

    const struct {
        uint32_t mode;
        const char *stackEnd;
    } modes[] = {{0xD1, "__fiq_stack_end"}, {0xD2, "__irq_stack_end"}, {0xD7, "__abt_stack_end"},
                 {0xDB, "__und_stack_end"}, {0xDF, "__sys_stack_end"}};
    for (const auto &m : modes) {
        uint32_t c = (cpsr & ~0xFFu) | m.mode;
        uc_reg_write(emu.uc(), UC_ARM_REG_CPSR, &c);
        EXPECT_EQ(emu.reg(UC_ARM_REG_SP), sym(m.stackEnd)) << std::hex << "mode 0x" << m.mode;
    }

    // .bss is zero, the partial last word included; nothing at or above
    // that word and nothing of .bss.noinit was written.
    uint32_t bssEnd4 = (sym("__bss_end") + 3) & ~3u;
    ASSERT_NE(sym("__bss_end") % 4, 0u) << "the test program's .bss is meant to end inside a word";
    EXPECT_EQ(countNot(sym("__bss_start"), bssEnd4, 0), 0u);
    EXPECT_EQ(countNot(bssEnd4, fillTo, kFill), 0u);
    EXPECT_EQ(countNot(sym("__noinit_start"), sym("__noinit_end"), kFill), 0u);
    EXPECT_EQ(countNot(fillFrom, sym("__bss_start"), kFill), 0u);
    EXPECT_EQ(emu.soc().trace().count(), 0u) << "start-up touches no peripheral";
}

// The build defines no release flag: a core other than core 0 parks for
// good, reads nothing, never clears .bss and never runs main.
TEST_F(Startup, OtherCoresParkAndNeverReachMain)
{
    for (uint32_t core : {1u, 2u, 3u}) {
        SCOPED_TRACE(core);
        emu::Emulator e;
        ASSERT_TRUE(e.load(image));
        e.setImageMap(*map);
        std::vector<uint8_t> junk(fillTo - fillFrom, kFill);
        ASSERT_TRUE(e.writeMem(fillFrom, junk.data(), junk.size()));
        emu::RunOptions opt;
        opt.stopAt = sym("main");
        opt.mpidr = 0x80000000u | core;
        opt.maxInstructions = 1000000;
        emu::RunResult r = e.run(opt);
        EXPECT_EQ(r.end, sim::RunEnd::Halt) << r.message;
        EXPECT_NE(r.message.find("parked"), std::string::npos) << r.message;
        EXPECT_GT(r.pc, sym("Core1Waiting"));
        EXPECT_LT(r.pc, sym("init_vfpv3"));
        EXPECT_EQ(e.reg(UC_ARM_REG_CPSR) & 0xFFu, 0xD3u);
        EXPECT_EQ(e.reg(UC_ARM_REG_FPEXC), 0x40000000u) << "VFP switched on before parking";
        std::vector<uint8_t> b(fillTo - fillFrom);
        ASSERT_TRUE(e.readMem(fillFrom, b.data(), b.size()));
        EXPECT_EQ(std::count(b.begin(), b.end(), kFill), static_cast<long>(b.size())) << ".bss cleared or stacks used";
        EXPECT_EQ(e.soc().transcript(), "");
        EXPECT_EQ(e.soc().trace().count(), 0u);
    }
    // The same image on core 0, with the MPIDR reads redirected the same
    // way, does reach main.
    emu::RunOptions opt;
    opt.stopAt = sym("main");
    opt.mpidr = 0x80000000u;
    emu::RunResult r = emu.run(opt);
    EXPECT_EQ(r.end, sim::RunEnd::None) << r.message;
    EXPECT_EQ(r.pc, sym("main"));
}

TEST_F(Startup, ToolReportsAParkedCoreAndFails)
{
    std::string dir = emutest::scratchDir("parked");
    emutest::ToolRun r = emutest::runEmu({"--image", emutest::targetImage("testprog", ".bin"), "--mpidr", "0x80000001", "--transcript", dir + "/t.txt"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("parked"), std::string::npos) << r.err;
    EXPECT_EQ(emutest::readText(dir + "/t.txt"), "");
    EXPECT_EQ(r.out, "");
}

// A halt (a branch to itself) ends the run at once, with its address and
// the function the ELF beside the image places it in.
TEST_F(Startup, AHaltEndsTheRunAtOnceWithItsFunction)
{
    emu::RunOptions toMain;
    toMain.stopAt = sym("main");
    toMain.maxInstructions = 1000000;
    uint64_t startUp = emu.run(toMain).instructions;

    const uint32_t haltAt = sym("main") + 4;
    const uint32_t branchToItself = 0xEAFFFFFEu;
    emu::Emulator e;
    ASSERT_TRUE(e.load(image));
    e.setImageMap(*map);
    ASSERT_TRUE(e.writeMem(haltAt, &branchToItself, 4));
    emu::RunResult r = e.run(emu::RunOptions());
    EXPECT_EQ(r.end, sim::RunEnd::Halt) << r.message;
    char want[64];
    std::snprintf(want, sizeof want, "branch to itself at 0x%08X in main+0x4", haltAt);
    EXPECT_EQ(r.message, want);
    EXPECT_LE(r.instructions, startUp + 3) << "the halt was seen late";
}

// --mpidr redirects the MPIDR reads of the code, and leaves a word of data
// that looks like one as it was.
TEST_F(Startup, MpidrRewritesTheCodeAndNotTheData)
{
    const uint32_t mrcMpidrR4 = 0xEE104FB0u;   // mrc p15, 0, r4, c0, c0, 5
    uint32_t codeEnd = map->code.back().end;
    ASSERT_LT(codeEnd, emu::kLoadAddr + image.size()) << "the test program has data behind its code";
    std::vector<uint8_t> img = image;
    const size_t dataOff = img.size() - 4;
    std::memcpy(&img[dataOff], &mrcMpidrR4, 4);

    emu::Emulator e;
    ASSERT_TRUE(e.load(img));
    std::string why;
    std::optional<emu::ImageMap> m = emu::readImageMap(emutest::targetImage("testprog", ".elf"), img, emu::kLoadAddr, why);
    ASSERT_TRUE(m) << why;
    e.setImageMap(*m);
    emu::RunOptions opt;
    opt.stopAt = sym("main");
    opt.mpidr = 0x80000000u;
    opt.maxInstructions = 1000000;
    emu::RunResult r = e.run(opt);
    ASSERT_EQ(r.end, sim::RunEnd::None) << r.message;

    uint32_t reset = 0, data = 0;
    ASSERT_TRUE(e.readMem(sym("_ZelvResetHandler"), &reset, 4));
    ASSERT_TRUE(e.readMem(emu::kLoadAddr + static_cast<uint32_t>(dataOff), &data, 4));
    EXPECT_NE(reset, mrcMpidrR4) << "the reset handler's MPIDR read was not redirected";
    EXPECT_EQ(data, mrcMpidrR4) << "a data word was rewritten";
}

// An ELF whose code is not the image's gives no map.
TEST_F(Startup, AnElfOfAnotherImageIsNotUsed)
{
    std::vector<uint8_t> img = image;
    img[0x60] ^= 1;
    std::string why;
    EXPECT_FALSE(emu::readImageMap(emutest::targetImage("testprog", ".elf"), img, emu::kLoadAddr, why));
    EXPECT_NE(why.find("does not hold the code of this image (section .text)"), std::string::npos) << why;
    EXPECT_EQ(emu::elfBeside("build/target/fwprog/fwprog.bin"), "build/target/fwprog/fwprog.elf");
    EXPECT_EQ(emu::elfBeside("out.d/image"), "out.d/image.elf");
}
