// Checks on the linked target images: entry, vector block, fixed addresses,
// region sizes, and nothing that needs a run-time the system does not have.
#include <gtest/gtest.h>

#include "ElfFile.h"
#include "EmuTestSupport.h"

#include <cstring>

namespace {

constexpr uint32_t kBase = 0x00100000u;
constexpr uint32_t kNop = 0xE320F000u;
constexpr uint32_t kBkpt = 0xE1200070u;

// One program in its two built forms: the ELF supplies symbols and sections, the raw binary
// supplies the words. word() finds an address in bin by subtracting kBase, so bin has to start at
// that address.
struct Image {
    elf::File elf;
    std::vector<uint8_t> bin;

    uint32_t sym(const std::string &name) const
    {
        // A missing symbol fails the test without stopping it. The caller goes on with 0, so later
        // failures in the same test may only follow from this one.
        auto s = elf.symbol(name);
        EXPECT_TRUE(s.has_value()) << "no symbol " << name;
        return s ? s->value : 0;
    }
    uint32_t word(uint32_t addr) const
    {
        uint32_t off = addr - kBase;
        if (off + 4 > bin.size()) {
            ADD_FAILURE() << "address outside the loaded image";
            return 0;
        }
        uint32_t v;
        std::memcpy(&v, &bin[off], 4);
        return v;
    }
    // Target of the ARM branch at addr.
    uint32_t branchTarget(uint32_t addr) const
    {
        // The top byte must be 0xEA, an unconditional B; a BL or a conditional branch is refused.
        uint32_t w = word(addr);
        EXPECT_EQ(w & 0xFF000000u, 0xEA000000u) << "no branch at offset " << addr - kBase;
        // The left shift drops the opcode and brings the sign of the 24-bit word offset to bit 31;
        // the right shift by 6 extends the sign and leaves the offset in bytes. For 0xEA000016
        // this is 0x58. The PC reads as the instruction's address plus 8, so at kBase the target
        // is kBase + 0x60.
        int32_t imm = static_cast<int32_t>(w << 8) >> 6;
        return addr + 8 + static_cast<uint32_t>(imm);
    }
    // Word loaded by "ldr pc, [pc, #imm]" at addr.
    uint32_t literalTarget(uint32_t addr) const
    {
        // The mask leaves out only the 12-bit offset. The bit that says the offset is added is
        // part of the comparison, so a load from below the PC fails here.
        uint32_t w = word(addr);
        EXPECT_EQ(w & 0xFFFFF000u, 0xE59FF000u) << "no literal load into the PC at offset " << addr - kBase;
        // The literal lies at the PC value plus the offset; what is returned is its content, the
        // address execution goes to.
        return word(addr + 8 + (w & 0xFFFu));
    }
};

class TargetImage : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // Both files are needed. A host build without the target images skips these tests, and a
        // skip or a failed ASSERT here keeps the test body from running.
        std::string elfPath = emutest::targetImage(GetParam(), ".elf");
        std::string binPath = emutest::targetImage(GetParam(), ".bin");
        if (!emutest::fileExists(elfPath) || !emutest::fileExists(binPath))
            GTEST_SKIP() << elfPath << " is not built (cmake --preset target && cmake --build --preset target)";
        ASSERT_TRUE(img.elf.load(elfPath)) << img.elf.error();
        img.bin = emutest::readFile(binPath);
    }
    Image img;
};

} // namespace

TEST_P(TargetImage, EntersAtItsFirstWordAndEndsItsLoadedBytesAtTheImageEnd)
{
    EXPECT_EQ(img.elf.machine(), 40) << "ARM";
    EXPECT_EQ(img.elf.entry(), kBase);
    EXPECT_EQ(img.sym("__vector"), kBase);
    EXPECT_EQ(img.sym("__BEGIN_FIRMWARE_IMAGE__"), kBase);
    EXPECT_EQ(img.sym("__END_FIRMWARE_IMAGE__"), kBase + img.bin.size()) << "the raw image is the bytes the host loads";
}

// Eight vectors fill 0x00 to 0x1C. The words at 0x40 and 0x50 hold the result and command
// addresses, NOPs fill the gaps, and the reset handler's code starts straight after, at 0x60.
TEST_P(TargetImage, VectorBlockIsTheFirst0x60Bytes)
{
    EXPECT_EQ(img.branchTarget(kBase + 0x00), img.sym("_ZelvResetHandler"));
    EXPECT_EQ(img.sym("_ZelvResetHandler"), kBase + 0x60);
    EXPECT_EQ(img.sym("__ZelvProgramStart"), kBase + 0x60);
    EXPECT_EQ(img.branchTarget(kBase + 0x04), img.sym("Undefined_Addr"));
    EXPECT_EQ(img.branchTarget(kBase + 0x08), img.sym("SWI_Addr"));
    EXPECT_EQ(img.branchTarget(kBase + 0x0C), img.sym("Prefetch_Addr"));
    EXPECT_EQ(img.branchTarget(kBase + 0x10), img.sym("Abort_Addr"));
    // The offset field 0xFFFFFE is -2 words, or -8 bytes, which cancels the 8 the PC is ahead.
    EXPECT_EQ(img.word(kBase + 0x14), 0xEAFFFFFEu) << "reserved vector branches to itself";
    EXPECT_EQ(img.literalTarget(kBase + 0x18), img.sym("IRQ_Addr"));
    EXPECT_EQ(img.literalTarget(kBase + 0x1C), img.sym("FIQ_Addr"));
    for (uint32_t off = 0x20; off < 0x40; off += 4)
        EXPECT_EQ(img.word(kBase + off), kNop) << "offset " << off;
    EXPECT_EQ(img.word(kBase + 0x40), 0x013C0000u);
    EXPECT_EQ(img.sym("memfwprog_result_address"), kBase + 0x40);
    for (uint32_t off = 0x44; off < 0x50; off += 4)
        EXPECT_EQ(img.word(kBase + off), kNop) << "offset " << off;
    EXPECT_EQ(img.word(kBase + 0x50), 0x013D0000u);
    EXPECT_EQ(img.sym("memfwprog_command_address"), kBase + 0x50);
    for (uint32_t off = 0x54; off < 0x60; off += 4)
        EXPECT_EQ(img.word(kBase + off), kNop) << "offset " << off;
}

TEST_P(TargetImage, StubsAreBreakpointsAndTheStackTableHoldsTheStackEnds)
{
    for (const char *stub : {"Undefined_Addr", "SWI_Addr", "Prefetch_Addr", "Abort_Addr", "IRQ_Addr", "FIQ_Addr"})
        EXPECT_EQ(img.word(img.sym(stub)), kBkpt) << stub;
    uint32_t stop = img.sym("stop");
    EXPECT_EQ(stop, img.sym("init_vfpv3") + img.elf.symbol("init_vfpv3")->size) << "stop follows init_vfpv3";
    // Twelve words of 4 bytes make up the 48 bytes between stop and Undefined_Addr, so nothing
    // else lies there.
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(img.word(stop + 4 * i), kBkpt);
    EXPECT_EQ(stop + 48, img.sym("Undefined_Addr"));
    // Rows are in the order of the table's words, which is not the order of the stacks in memory.
    // Each word holds a stack's end, its highest address, because the stacks grow downwards.
    const struct {
        const char *word, *stackEnd;
    } table[] = {{"Core0UndStack", "__und_stack_end"}, {"Core0AbtStack", "__abt_stack_end"}, {"Core0IrqStack", "__irq_stack_end"},
                 {"Core0FiqStack", "__fiq_stack_end"}, {"Core0SvcStack", "__svc_stack_end"}, {"Core0SysStack", "__sys_stack_end"}};
    uint32_t row = img.sym("Core0UndStack");
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(img.sym(table[i].word), row + 4 * i) << table[i].word;
        EXPECT_EQ(img.word(row + 4 * i), img.sym(table[i].stackEnd)) << table[i].word;
    }
}

TEST_P(TargetImage, MemoryMapKeepsEveryFixedAddressAndSize)
{
    // Regions in rising order, each starting where the one below ends.
    uint32_t noinit = img.sym("__noinit_start");
    EXPECT_GE(noinit, img.sym("__END_FIRMWARE_IMAGE__"));
    EXPECT_EQ(noinit % 32, 0u);
    // 663552 is 524288 + 139264: g_FioBuf's share, then g_FioNandBuf, which ends exactly at the
    // end of the region. An image without the second buffer must still keep the full size.
    EXPECT_EQ(img.sym("__noinit_end") - noinit, 663552u);
    EXPECT_EQ(img.sym("g_FioBuf"), noinit);
    if (std::optional<elf::Symbol> nandBuf = img.elf.symbol("g_FioNandBuf")) {
        EXPECT_EQ(nandBuf->value, noinit + 524288u);
        EXPECT_EQ(nandBuf->size, 139264u);
    }
    EXPECT_LE(img.sym("__noinit_end"), img.sym("__bss_start"));
    EXPECT_LE(img.sym("__bss_start"), img.sym("__bss_end"));
    EXPECT_LE(img.sym("__bss_end"), img.sym("__svc_stack_start"));
    const struct {
        const char *name;
        uint32_t size;
    } stacks[] = {{"svc", 32768}, {"irq", 256}, {"fiq", 256}, {"und", 256}, {"abt", 256}, {"sys", 32768}};
    // The ARM procedure call standard wants an 8-byte aligned stack pointer. Each size below is a
    // multiple of 8, so aligning the first stack aligns them all.
    uint32_t at = img.sym("__svc_stack_start");
    EXPECT_EQ(at % 8, 0u);
    // at moves up by each size, so a gap, an overlap or a changed order fails at the first stack
    // concerned. After the loop it is the address where end must lie.
    for (const auto &s : stacks) {
        std::string n = s.name;
        EXPECT_EQ(img.sym("__" + n + "_stack_start"), at) << n;
        EXPECT_EQ(img.sym("__" + n + "_stack_end") - at, s.size) << n;
        at += s.size;
    }
    EXPECT_EQ(img.sym("end"), at);
    EXPECT_EQ(img.sym("end"), img.sym("__sys_stack_end"));
    EXPECT_LT(img.sym("end"), 0x013C0000u);
    EXPECT_EQ(img.sym("__memfwprog_result"), 0x013C0000u);
    EXPECT_EQ(img.sym("__memfwprog_command"), 0x013D0000u);
    // The section starts where the stacks end and reaches 0x013E0000, so it covers both fixed
    // blocks and the linker can place nothing else there unnoticed.
    const elf::Section *mem = img.elf.section(".memfwprog");
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->addr, img.sym("end"));
    EXPECT_EQ(mem->addr + mem->size, 0x013E0000u);
    for (const char *name : {".bss.noinit", ".stacks", ".memfwprog"}) {
        const elf::Section *s = img.elf.section(name);
        ASSERT_NE(s, nullptr) << name;
        // Type 8 is SHT_NOBITS: the section takes up memory but has no bytes in the file.
        EXPECT_EQ(s->type, 8u) << name << " must not be loaded";
    }
}

TEST_P(TargetImage, HasNoExceptionTablesRttiOrStaticConstructors)
{
    for (const elf::Section &s : img.elf.sections()) {
        // rfind with position 0 can match only at the start, so a result of 0 means the name
        // begins with this prefix, as .ARM.exidx.text does.
        for (const char *bad : {".ARM.exidx", ".ARM.extab", ".eh_frame", ".gcc_except_table"})
            EXPECT_NE(s.name.rfind(bad, 0), 0u) << s.name;
        // Unlike the tables above, these sections may exist as long as they are empty.
        for (const char *ctor : {".init_array", ".preinit_array", ".fini_array", ".ctors", ".dtors"})
            if (s.name.rfind(ctor, 0) == 0) {
                EXPECT_EQ(s.size, 0u) << s.name;
            }
    }
    EXPECT_EQ(img.sym("__init_array_start"), img.sym("__init_array_end"));
    for (const elf::Symbol &s : img.elf.symbols()) {
        EXPECT_NE(s.name.rfind("_ZTI", 0), 0u) << "type info " << s.name;
        EXPECT_NE(s.name.rfind("_ZTS", 0), 0u) << "type name " << s.name;
        // These are the C++ ABI's run-time helpers. A function-local static with a run-time
        // initialiser or a pure virtual function can bring one in.
        EXPECT_NE(s.name.rfind("__cxa_", 0), 0u) << s.name;
        EXPECT_NE(s.name.rfind("_GLOBAL__sub_I", 0), 0u) << "static constructor " << s.name;
    }
}

// GoogleTest pairs tests and values when it registers them, so the test below also runs for both
// images.
INSTANTIATE_TEST_SUITE_P(Images, TargetImage, ::testing::Values("fwprog", "testprog"));

// The allocator's lock hooks in the image are the system's own (they go to
// the kernel-abstraction stubs), not the standard library's defaults.
TEST_P(TargetImage, AllocatorLockHooksAreTheSystems)
{
    const struct {
        const char *hook, *stub;
    } hooks[] = {{"__malloc_lock", "ZelvKAL_SemTake"}, {"__malloc_unlock", "ZelvKAL_SemGive"}};
    for (const auto &h : hooks) {
        SCOPED_TRACE(h.hook);
        std::optional<elf::Symbol> hook = img.elf.symbol(h.hook);
        ASSERT_TRUE(hook.has_value());
        uint32_t stub = img.sym(h.stub);
        bool calls = false;
        // The symbol's size bounds the walk, so the hook must carry one in the ELF; with size 0 no
        // call would be found.
        for (uint32_t a = hook->value; a < hook->value + hook->size; a += 4) {
            uint32_t w = img.word(a);
            // Bit 24 is outside the mask, so both B and BL count, under any condition: a hook may
            // end in a plain branch to the stub. Condition 0xF is left out because there the same
            // bits encode BLX.
            if ((w & 0x0E000000u) == 0x0A000000u && (w >> 28) != 0xFu) {
                int32_t imm = static_cast<int32_t>(w << 8) >> 6;
                // The same arithmetic as branchTarget(), which cannot be used here as it accepts
                // only an unconditional B. Only a direct branch to the stub counts.
                calls = calls || a + 8 + static_cast<uint32_t>(imm) == stub;
            }
        }
        EXPECT_TRUE(calls) << h.hook << " does not branch to " << h.stub;
    }
}
