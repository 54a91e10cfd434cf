// The image checks of partition programming: each failing check prints its
// line and gives its code before anything reaches the flash (no NAND device is
// attached here: a check that let an image through would end the run with a
// model error).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FwprogImages.h"
#include "SocRig.h"
#include "ZelvFWPROG_Nand.h"

using fwpack::ImageSpec;
using fwpack::Slot;

namespace {

// One image that must be refused. The image is built by a function, so each case can start from a
// good specification and spoil just the fields it is about.
struct CheckCase {
    const char *what;
    int partId;
    std::function<ImageSpec()> make;
    int code;
    std::string printed;   // everything after the "Program ..." line
};

// Gives the line printed before the checks begin. The id must be 0 to 8, as it indexes the table
// unchecked; entry 1 is blank because that partition is refused without any output.
std::string programLine(int partId)
{
    static const char *const names[] = {"Bootstrap", "", "Bootloader", "SD Firmware Update Code", "System Software",
                                        "DSP uCode", "System ROM Data", "Linux Kernel", "Linux Root FS"};
    return std::string("\r\nProgram ") + names[partId] + " to NAND flash ...";
}

char hex8buf[16];
std::string hex8(uint32_t v)
{
    // Ten characters and the terminator fit the buffer. The result is a copy, so two calls can be
    // used in one expression.
    std::snprintf(hex8buf, sizeof hex8buf, "0x%08x", v);
    return hex8buf;
}

} // namespace

// The expected texts also fix the order of the checks: magic, version and date come first, the
// length against the blob is refused before any CRC line, and the partition size is looked at only
// after the CRC line has ended in Done.
TEST(ImageChecks, EachFailingCheckPrintsItsLineAndGivesItsCode)
{
    // There is no line end here, because the outcome, Done or the two differing values, follows on
    // the same line.
    const std::string crcLine = "\r\nverifying image crc ...";
    const std::string done = crcLine + " Done\n";
    ImageSpec crcBad = fwtest::image(fwpack::PBA, 1000, 3);
    crcBad.crc32 = 0x0000ABCDu;
    // The same image without the false CRC gives the value the check should compute, so no
    // checksum has to be written into the test.
    const uint32_t realCrc = fwpack::headerWords(fwtest::image(fwpack::PBA, 1000, 3)).crc32;

    // Sizes sit just past their limits: 2049 is one over 2 KiB and 0x40001 one over 256 KiB. A
    // kernel of 1 byte already exceeds a partition size of 0, while an empty one passes that check
    // and fails at the device tree block. The length 0xFFFFFFF0 is so near the top of 32 bits that
    // adding 16 wraps it to 0, so a check that adds to it could be fooled.
    const std::vector<CheckCase> cases = {
        {"wrong magic", 2, [] { auto s = fwtest::image(fwpack::BLD, 100); s.magic = 0xA324EB91u; return s; }, -1, "\r\nwrong magic!"},
        {"wrong magic and no version: magic first", 3,
         [] { auto s = fwtest::image(fwpack::PBA, 100); s.magic = 0; s.verNum = 0; return s; }, -1, "\r\nwrong magic!"},
        {"version 0", 4, [] { auto s = fwtest::image(fwpack::SYS, 100); s.verNum = 0; return s; }, -4, "\r\ninvalid version!"},
        {"version 0 and date 0: version first", 5,
         [] { auto s = fwtest::image(fwpack::DSP, 100); s.verNum = 0; s.verDate = 0; return s; }, -4, "\r\ninvalid version!"},
        {"date 0", 6, [] { auto s = fwtest::image(fwpack::ROM, 100); s.verDate = 0; return s; }, -5, "\r\ninvalid date!"},
        {"CRC mismatch: computed value first", 3, [=] { return crcBad; }, -3,
         crcLine + hex8(realCrc) + " != 0x0000abcd failed!"},
        {"empty image needs CRC 0", 2, [] { auto s = fwtest::image(fwpack::BLD, 0); s.crc32 = 1; return s; }, -3,
         crcLine + "0x00000000 != 0x00000001 failed!"},
        {"bootstrap of 2049 bytes", 0, [] { return fwtest::image(fwpack::BST, 2049); }, -2, done + "BST length is bigger than 2KB"},
        {"bootloader above its 256 KiB", 2, [] { return fwtest::image(fwpack::BLD, 0x40001); }, -2,
         done + "Bootloader length is bigger than partition size"},
        {"Linux kernel with data: no partition size", 7, [] { return fwtest::image(fwpack::LNX, 1); }, -2,
         done + "Linux Kernel length is bigger than partition size"},
        {"Linux root file system with data", 8, [] { return fwtest::image(fwpack::RFS, 10); }, -2,
         done + "Linux Root FS length is bigger than partition size"},
        {"empty Linux kernel: no block for the device tree", 7, [] { return fwtest::image(fwpack::LNX, 0); }, -2,
         done + "Please reserve 1 block for Linux DTB! Linux Kernel"},
        // Headers that claim more data than the blob holds are refused before
        // the CRC would read past the blob.
        {"length one past the blob's data", 4, [] { auto s = fwtest::image(fwpack::SYS, 100); s.imgLen = 2049; return s; }, -2,
         "\r\nImgLen is bigger than the image!"},
        {"length far past the blob", 6, [] { auto s = fwtest::image(fwpack::ROM, 5000); s.imgLen = 0xFFFFFFF0u; return s; }, -2,
         "\r\nImgLen is bigger than the image!"},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.what);
        ImageSpec spec = c.make();
        // The image pointer below refers to this loaded set, which therefore has to stay in scope
        // until the run is over.
        auto images = fwtest::load({spec});
        zelvtest::SocRig rig(0);
        sim::Soc &soc = rig.soc;
        // No case expects 99, so a call that never delivers its code is noticed.
        int code = 99;
        UINT8 *pImage = reinterpret_cast<UINT8 *>(static_cast<uintptr_t>(images->beginOf(static_cast<zelvhost::ImageSlot>(spec.slot))));
        // The length passed is the distance between the slot's bounds, not the header's imgLen,
        // which some cases falsify.
        UINT32 len = images->endOf(static_cast<zelvhost::ImageSlot>(spec.slot)) - images->beginOf(static_cast<zelvhost::ImageSlot>(spec.slot));
        sim::RunEnd end = zelvhost::run(soc, [&] { code = ZelvFWPROG_NandPart(c.partId, pImage, len); });
        // Checked first, since the code and transcript mean little if the run was cut short.
        ASSERT_EQ(end, sim::RunEnd::None) << soc.endMessage();
        EXPECT_EQ(code, c.code);
        // Comparing the whole transcript also shows that nothing more is printed after the failing
        // check.
        EXPECT_EQ(soc.transcript(), programLine(c.partId) + c.printed);
    }
}

TEST(ImageChecks, PartitionIdsOutsideTheFirmwareImagesAreRefusedSilently)
{
    // The image is a good one, so only the id can be the reason for the refusal.
    auto images = fwtest::load({fwtest::image(fwpack::BLD, 100)});
    UINT8 *pImage = reinterpret_cast<UINT8 *>(static_cast<uintptr_t>(images->beginOf(zelvhost::IMG_BLD)));
    // The negative and the largest id catch a check that bounds one side only; 1 is a gap inside
    // the range.
    for (int id : {-1, 1, 10, 15, 0x7FFFFFFF}) {
        zelvtest::SocRig rig(0);
        sim::Soc &soc = rig.soc;
        int code = 99;
        ASSERT_EQ(zelvhost::run(soc, [&] { code = ZelvFWPROG_NandPart(id, pImage, 4352); }), sim::RunEnd::None);
        EXPECT_EQ(code, -1) << id;
        EXPECT_EQ(soc.transcript(), "") << id;
        EXPECT_EQ(soc.trace().count(), 0u) << id << ": no register touched";
    }
}

TEST(ImageChecks, ProgressLineOverwritesItself)
{
    zelvtest::SocRig rig(0);
    sim::Soc &soc = rig.soc;
    // Both start at 1 so that the 0 expected below must come from the calls.
    int r1 = 1, r2 = 1;
    ASSERT_EQ(zelvhost::run(soc, [&] { r1 = NandOutputProgress(7, nullptr); r2 = NandOutputProgress(100, nullptr); }),
              sim::RunEnd::None);
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 0);
    // Each report starts with a carriage return and ends without a line feed, which lets the next
    // one overwrite it.
    EXPECT_EQ(soc.transcript(), "\rprogress: 7\rprogress: 100");
}
