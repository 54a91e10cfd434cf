// The whole utility, end to end: the target image in the emulator against the
// flow built for the host, on the reference payload, with faults, rerun over
// its own flash, and on bad input.
#include <gtest/gtest.h>

#include "EmuTestSupport.h"
#include "ReferenceRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

// Runs the utility twice from equal starting flashes, once as the target image in the emulator and
// once as the host build, and demands the same results. runOne gives each runner its own files in
// a scratch directory and gathers everything the run left into one Outputs; expectSameOutputs then
// compares two of them. Before that comparison, traces and summaries are normalised so that only
// differences of the runners themselves drop out. Other tests use the emulator alone against the
// reference record, rerun over a used flash, or check that refused input changes nothing. Tests
// that need a target image skip when it is not built.
std::string referenceImage()
{
    return emutest::targetImage("fwprog", ".bin");
}

bool contains(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

// The two runners place the DMA descriptors at different addresses (a host
// pointer, an address of the emulated DRAM): the values written to the two
// descriptor address registers are numbered per run in order of first
// appearance, every other line stays as it is.
std::string canonicalTrace(const std::string &trace)
{
    // The trailing space is part of each prefix: what follows it on the line is the value alone,
    // and that value is the key for the numbering.
    static const char *const kDescriptorRegs[] = {"W 0xE0012380 ", "W 0xE0012280 "};
    std::map<std::string, std::map<std::string, int>> ids;
    std::istringstream in(trace);
    std::string line, out;
    while (std::getline(in, line)) {
        for (const char *reg : kDescriptorRegs) {
            if (line.rfind(reg, 0) == 0) {
                std::map<std::string, int> &m = ids[reg];
                std::string value = line.substr(std::string(reg).size());
                // The size is taken before the insertion, so the first value becomes A0 and the
                // next new one A1, while a repeated value keeps its number. Values X, Y, X thus
                // read A0, A1, A0 in both runs, and a runner that reuses descriptors in another
                // pattern still shows up as a difference.
                auto it = m.emplace(value, int(m.size())).first;
                line = reg + std::string("A") + std::to_string(it->second);
            }
        }
        out += line + "\n";
    }
    return out;
}

// The summary on standard error without the runner's name and the emulator's
// own line.
std::string commonSummary(const std::string &err)
{
    std::istringstream in(err);
    std::string line, out;
    while (std::getline(in, line)) {
        // Dropped as a whole, since the host build has no counterpart to compare it with.
        if (line.rfind("emulator: ", 0) == 0)
            continue;
        // Only a prefix at the very start of the line is cut, so a runner's name further along in
        // a message still counts in the comparison.
        for (const char *prog : {"fwprog-host: ", "fwprog-emu: "})
            if (line.rfind(prog, 0) == 0)
                line = line.substr(std::string(prog).size());
        out += line + "\n";
    }
    return out;
}

// Everything one run left behind, held in memory so that the scratch directory can go before the
// results are judged. The trace is already in its canonical form.
struct Outputs {
    emutest::ToolRun run;
    std::string transcript, trace;
    std::vector<uint8_t> record, flash;
};

// A run over dir/<tool>.nand (blank when missing); the emulator runs image,
// the host build the payload file (its default when empty).
Outputs runOne(const std::string &tool, const std::string &dir, const std::vector<std::string> &faults,
               const std::string &image = referenceImage(), const std::string &payload = "")
{
    // All files carry the tool's name, so the two runners can share a directory without touching
    // each other's flash. A test that wants a used flash puts it at dir/<tool>.nand before the
    // call.
    std::string p = dir + "/" + tool;
    std::vector<std::string> args = {"--quiet", "--nand", p + ".nand", "--record", p + ".rec", "--transcript", p + ".txt",
                                     "--trace", p + ".trc"};
    // Each runner gets only its own kind of input: the image is ignored for fwprog-host and the
    // payload for fwprog-emu, which is why a caller may pass an empty image for the host.
    if (tool == "fwprog-emu")
        args.insert(args.end(), {"--image", image});
    else if (!payload.empty())
        args.insert(args.end(), {"--payload", payload});
    args.insert(args.end(), faults.begin(), faults.end());
    Outputs o;
    o.run = emutest::runTool(tool, args);
    o.transcript = emutest::readText(p + ".txt");
    o.trace = canonicalTrace(emutest::readText(p + ".trc"));
    o.record = emutest::readFile(p + ".rec");
    o.flash = emutest::readFile(p + ".nand");
    return o;
}

uint32_t recordWord(const std::vector<uint8_t> &rec, size_t i)
{
    // Least significant byte first: 78 56 34 12 gives 0x12345678. The top byte is widened to
    // unsigned before the shift, because as a promoted int a value from 0x80 up would be shifted
    // into the sign bit.
    return rec[4 * i] | rec[4 * i + 1] << 8 | rec[4 * i + 2] << 16 | uint32_t(rec[4 * i + 3]) << 24;
}

// One set of fault options with the outcome expected of it. The name also ends up in the scratch
// directory and in the test's own name, so it has to be unique and hold only letters, digits and
// underscores.
struct Scenario {
    const char *name;
    std::vector<std::string> faults;
    int status;                          // exit status both runners give
    std::vector<std::string> lines;      // the transcript holds each
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Scenario; otherwise a failing parameter is printed as raw bytes.
void PrintTo(const Scenario &s, std::ostream *os)
{
    *os << s.name;
}

// Byte-identical transcripts, records and flash files, the same summary and
// the same register trace from the two runners.
void expectSameOutputs(const Outputs &host, const Outputs &emu)
{
    // The emulator's output is compared with the host's throughout, so in a failure message the
    // host build is the reference.
    EXPECT_EQ(commonSummary(emu.run.err), commonSummary(host.run.err));
    EXPECT_TRUE(emu.transcript == host.transcript) << "transcripts differ\nhost:\n" << host.transcript << "\nemulator:\n"
                                                   << emu.transcript;
    EXPECT_EQ(emu.record, host.record);
    // 1024 blocks of 64 pages of 2112 bytes. As a fatal assertion in a helper it leaves only this
    // function, and the calling test goes on.
    ASSERT_EQ(host.flash.size(), 138412032u);
    // Compared as a bool, because EXPECT_EQ on vectors of this size would try to print their
    // contents.
    EXPECT_TRUE(emu.flash == host.flash) << "flash files differ";
    // Two empty traces would be equal too, so the host's must hold something for the comparison to
    // mean anything.
    EXPECT_GT(host.trace.size(), 0u);
    if (emu.trace != host.trace) {
        std::istringstream a(host.trace), b(emu.trace);
        std::string la, lb;
        int n = 1;
        // Stops at the first unequal line, or at the end of the shorter trace, with n the number
        // of that line counted from 1. Only this pair is reported, not the whole traces.
        while (std::getline(a, la) && std::getline(b, lb) && la == lb)
            ++n;
        ADD_FAILURE() << "register traces differ first at line " << n << ": host \"" << la << "\", emulator \"" << lb << "\"";
    }
}

// Carries no state of its own: each scenario makes and removes its own scratch directory.
class EndToEnd : public ::testing::TestWithParam<Scenario> {};

} // namespace

// Byte-identical transcripts, records and flash files and the same register
// trace from the emulated target image and the host build.
TEST_P(EndToEnd, EmulatedImageAndHostBuildAgree)
{
    if (!emutest::fileExists(referenceImage()))
        GTEST_SKIP() << referenceImage() << " is not built (cmake --preset target && cmake --build --preset target)";
    const Scenario &sc = GetParam();
    std::string dir = emutest::scratchDir(std::string("e2e-") + sc.name);
    Outputs host = runOne("fwprog-host", dir, sc.faults);
    Outputs emu = runOne("fwprog-emu", dir, sc.faults);
    // The outputs are already in memory, so the directory goes first and a fatal failure below
    // leaves no large flash files behind.
    std::filesystem::remove_all(dir);

    EXPECT_EQ(host.run.status, sc.status) << host.run.err;
    EXPECT_EQ(emu.run.status, sc.status) << emu.run.err;
    expectSameOutputs(host, emu);
    for (const std::string &line : sc.lines)
        EXPECT_TRUE(contains(host.transcript, line)) << "no \"" << line << "\" in\n" << host.transcript;
    // The closing message is expected of a failed run as well, so status 1 counts as a run that
    // ended. Status 3, the power cut, is the one that stops before the end and therefore must
    // leave no record.
    if (sc.status != 3)
        EXPECT_TRUE(contains(host.transcript, "- Re-enter USB Download Mode to Verify (addr 0x0) -")) << host.transcript;
    else
        EXPECT_TRUE(host.record.empty() && emu.record.empty()) << "a record written by a run that never ended";
}

// The last argument names each test after its scenario, such as .../power_cut, instead of by
// index. In factory_bad the two top blocks, where the table copies lie on a flash without bad
// blocks, are bad as well. In bitflips one sector gets 5 wrong bits and another 12, on either side
// of the 6 bits the code corrects, hence the ECC error in a run that still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, EndToEnd,
    ::testing::Values(
        Scenario{"blank", {}, 0, {"No bad block found.", "- Program Terminated: SUCCESS -"}},
        Scenario{"factory_bad", {"--bad-blocks", "4,25,300,1022,1023"}, 0,
                 {"Initial bad block found at 4.", "Initial bad block found at 1023.", "- Program Terminated: SUCCESS -"}},
        Scenario{"program_fails_in_sys", {"--fail-program", "30"}, 0, {"- Program Terminated: SUCCESS -"}},
        Scenario{"bitflips", {"--bitflips", "22:3:1:5", "--bitflips", "290:0:0:12"}, 0,
                 {"ZelvNonOS_NandRead ECC error", "- Program Terminated: SUCCESS -"}},
        Scenario{"write_protected", {"--write-protect"}, 1, {"- Program Terminated: FAIL -"}},
        Scenario{"power_cut", {"--power-cut", "3000"}, 3, {"System Software code found in firmware!"}}),
    [](const ::testing::TestParamInfo<Scenario> &p) { return std::string(p.param.name); });

// The reference job: the verdict and the record of all six images programmed.
TEST(EndToEndReference, BlankFlashGivesTheRecordOfSixImages)
{
    if (!emutest::fileExists(referenceImage()))
        GTEST_SKIP() << referenceImage() << " is not built";
    std::string dir = emutest::scratchDir("e2e-reference");
    emutest::ToolRun r = emutest::runEmu({"--quiet", "--nand", dir + "/f.nand", "--record", dir + "/f.rec", "--transcript",
                                          dir + "/f.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> rec = emutest::readFile(dir + "/f.rec");
    // 17 words of 4 bytes. The check is fatal because recordWord does no bounds check of its own.
    ASSERT_EQ(rec.size(), 68u);
    uint32_t want[17];
    static_assert(sizeof want == sizeof zelvtest::kReferenceRecord, "the record's words");
    // Copying the structure into words lets the loop name the word that differs; the size check
    // above makes sure that neither side is cut short.
    std::memcpy(want, &zelvtest::kReferenceRecord, sizeof want);
    for (size_t i = 0; i < 17; ++i)
        EXPECT_EQ(recordWord(rec, i), want[i]) << "record word " << i;
    EXPECT_TRUE(contains(r.err, "verdict: SUCCESS")) << r.err;
    std::string t = emutest::readText(dir + "/f.txt");
    EXPECT_TRUE(contains(t, "- Program Terminated: SUCCESS -")) << t;
    std::filesystem::remove_all(dir);
}

// A second run over the flash the first one left: the table copies and the
// partition table are found, nothing is sanitised, SUCCESS again.
TEST(EndToEndReference, RerunOverItsOwnFlash)
{
    if (!emutest::fileExists(referenceImage()))
        GTEST_SKIP() << referenceImage() << " is not built";
    std::string dir = emutest::scratchDir("e2e-rerun");
    std::string flash = dir + "/f.nand";
    emutest::ToolRun first = emutest::runEmu({"--quiet", "--nand", flash, "--transcript", dir + "/1.txt"});
    ASSERT_EQ(first.status, 0) << first.err;
    // Shows that a blank flash does produce this message, so that its absence after the second run
    // says something.
    EXPECT_TRUE(contains(emutest::readText(dir + "/1.txt"), "sanitizing"));
    emutest::ToolRun second = emutest::runEmu({"--quiet", "--nand", flash, "--transcript", dir + "/2.txt"});
    EXPECT_EQ(second.status, 0) << second.err;
    std::string t = emutest::readText(dir + "/2.txt");
    EXPECT_FALSE(contains(t, "sanitizing")) << t;
    EXPECT_FALSE(contains(t, "Scanning device to create bad blocks table.")) << t;
    EXPECT_TRUE(contains(t, "- Program Terminated: SUCCESS -")) << t;
    // The checker reads the flash file on its own, so the result does not rest on the utility's
    // verdict alone. With no bad blocks the copies take the two topmost blocks.
    emutest::ToolRun check = emutest::runTool("fwcheck", {flash, std::string(ZELV_BIN_DIR) + "/fwprog.fwp"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_TRUE(contains(check.out, "main copy in block 1023, mirror copy in block 1022")) << check.out;
    std::filesystem::remove_all(dir);
}

// A smaller image set over a flash the reference job left (with factory-bad
// blocks): its payload is placed and read by DMA like any other, whatever
// room the flash file's mapping leaves around it, and both runners agree.
TEST(EndToEndReference, QuarterPayloadOverAProgrammedFlash)
{
    const std::string quarterImage = emutest::targetBuildDir() + "/testprog/fwprog_quarter.bin";
    if (!emutest::fileExists(quarterImage))
        GTEST_SKIP() << quarterImage << " is not built";
    std::string dir = emutest::scratchDir("e2e-quarter");
    const std::string base = dir + "/base.nand", payload = dir + "/q.fwp";
    // The used flash is made once, by the host build, so that both runners start from the same
    // bytes, bad blocks included.
    emutest::ToolRun first = emutest::runTool("fwprog-host", {"--quiet", "--nand", base, "--bad-blocks", "3,40,300"});
    ASSERT_EQ(first.status, 0) << first.err;
    emutest::ToolRun pack = emutest::runTool("fwpack", {ZELV_SOURCE_DIR "/bench/quarter.json", "--payload", payload});
    ASSERT_EQ(pack.status, 0) << pack.err;
    std::vector<uint8_t> baseFlash = emutest::readFile(base);
    // These are the names runOne derives from the tool, so each runner finds its own copy and
    // programs over it instead of starting blank.
    emutest::writeFile(dir + "/fwprog-host.nand", baseFlash);
    emutest::writeFile(dir + "/fwprog-emu.nand", baseFlash);

    // The host takes the packed payload from its file, while the emulator gets it inside the
    // quarter image; the empty string stands in the host's unused image argument.
    Outputs host = runOne("fwprog-host", dir, {}, "", payload);
    Outputs emu = runOne("fwprog-emu", dir, {}, quarterImage);
    EXPECT_EQ(host.run.status, 0) << host.run.err;
    EXPECT_EQ(emu.run.status, 0) << emu.run.err;
    EXPECT_TRUE(contains(host.run.err, "verdict: SUCCESS")) << host.run.err;
    expectSameOutputs(host, emu);
    // One flash is enough here, since expectSameOutputs has compared the two byte for byte.
    emutest::ToolRun check = emutest::runTool("fwcheck", {dir + "/fwprog-host.nand", payload});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_TRUE(contains(check.out, "fwcheck: consistent")) << check.out;
    EXPECT_TRUE(contains(check.out, "partition 6 System ROM Data: recorded, data intact (1652000 bytes")) << check.out;
    std::filesystem::remove_all(dir);
}

// Bad input, to either runner: one line, status 2, the flash file untouched.
TEST(EndToEndReference, BadInputLeavesTheFlashUntouched)
{
    if (!emutest::fileExists(referenceImage()))
        GTEST_SKIP() << referenceImage() << " is not built";
    std::string dir = emutest::scratchDir("e2e-bad");
    std::string flash = dir + "/f.nand", small = dir + "/small.nand", cut = dir + "/cut.bin", text = dir + "/text.bin";
    {
        std::vector<uint8_t> img = emutest::readFile(referenceImage());
        // Keeps the first 256 bytes, so the file starts like a real image and is refused for its
        // length.
        img.resize(0x100);
        emutest::writeFile(cut, img);
        emutest::writeFile(text, std::vector<uint8_t>(4096, 'x'));
        emutest::writeFile(dir + "/empty.bin", {});
        std::vector<uint8_t> pattern(4096);
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = uint8_t(i * 7);
        emutest::writeFile(small, pattern);
        FILE *f = std::fopen(flash.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The flash has the full size of the chip, so its size gives no reason to refuse it and
        // the fault under test is what counts. The fill 0x5A differs from erased flash, so an
        // erase would show.
        std::vector<uint8_t> page(2112, 0x5A);
        for (int i = 0; i < 1024 * 64; ++i)
            ASSERT_EQ(std::fwrite(page.data(), 1, page.size(), f), page.size());
        // Closed before the time stamp is taken, since buffered bytes written out later would
        // change the size and time by themselves.
        std::fclose(f);
    }
    struct stat before {};
    ASSERT_EQ(stat(flash.c_str(), &before), 0);
    std::vector<uint8_t> smallBefore = emutest::readFile(small);

    // emuOnly marks the cases built on --image, which is passed to the emulator alone; text is a
    // piece of the one line expected on standard error.
    struct Case {
        const char *name;
        bool emuOnly;
        std::vector<std::string> args;
        const char *text;
    };
    // The range 1000-1030 begins inside the device, and the message must name 1024, the first
    // block past the end.
    const Case cases[] = {
        {"wrong size flash", false, {"--nand", small}, "4096 bytes, a flash image of this chip has 138412032"},
        {"bad block beyond the device", false, {"--nand", flash, "--bad-blocks", "5,1000-1030"}, "block 1024 is beyond the last block 1023"},
        {"erase fault beyond the device", false, {"--nand", flash, "--fail-erase", "2000"}, "block 2000 is beyond the last block 1023"},
        {"unknown option", false, {"--nand", flash, "--flash", "x"}, ": --flash: unknown option"},
        {"truncated image", true, {"--nand", flash, "--image", cut}, ": truncated: "},
        {"empty image", true, {"--nand", flash, "--image", dir + "/empty.bin"}, "/empty.bin: empty, not a target image"},
        {"not an image", true, {"--nand", flash, "--image", text}, ": not a target image of this utility"},
    };
    for (const Case &c : cases) {
        for (const char *tool : {"fwprog-host", "fwprog-emu"}) {
            if (c.emuOnly && std::string(tool) == "fwprog-host")
                continue;
            SCOPED_TRACE(std::string(c.name) + " / " + tool);
            std::vector<std::string> args = c.args;
            // Output files are asked for in each case, so their absence afterwards shows that the
            // refusal came before anything was written.
            args.insert(args.end(), {"--record", dir + "/r.bin", "--transcript", dir + "/t.txt"});
            emutest::ToolRun r = emutest::runTool(tool, args);
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_TRUE(contains(r.err, c.text)) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_FALSE(emutest::fileExists(dir + "/r.bin"));
            EXPECT_FALSE(emutest::fileExists(dir + "/t.txt"));
        }
    }
    // Size and time stamp are compared besides the contents: a runner that wrote the same bytes
    // back would pass the content check but move the modification time.
    struct stat after {};
    ASSERT_EQ(stat(flash.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    std::vector<uint8_t> content = emutest::readFile(flash);
    EXPECT_TRUE(std::all_of(content.begin(), content.end(), [](uint8_t b) { return b == 0x5A; })) << "the flash file changed";
    EXPECT_EQ(emutest::readFile(small), smallBefore);
    std::filesystem::remove_all(dir);
}
