// Whole programming runs: main from the first bring-up call to the jump to
// address 0, on the SoC model with a NAND chip, over payloads built here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "FwprogRig.h"
#include "ReferenceRecord.h"
#include "TempDir.h"
#include "ZelvBSP_GPIO.h"
#include "ZelvNAND_AFND1G08U3.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandPart.h"
#include "ZelvNonOS_NandPartTable.h"
#include "ZelvRTSL_FIO.h"
#include "ZelvRTSL_I2S.h"
#include "ZelvRTSL_PLL.h"

using fwpack::ImageSpec;

namespace {

constexpr uint32_t kPtbMagic = 0x8732DFE6u;
constexpr uint32_t kTableBlock = 1;   // first block of the partition-table partition

const char *const kNames[] = {"Bootstrap", "Partition Table", "Bootloader", "SD Firmware Update Code", "System Software",
                              "DSP uCode", "System ROM Data", "Linux Kernel", "Linux Root FS"};

ZELV_NAND_PART_TABLE_s tableOnFlash(fwtest::Rig &rig, uint32_t block = kTableBlock)
{
    ZELV_NAND_PART_TABLE_s t;
    std::vector<uint8_t> b = rig.mainBytes(block, 0, 2);
    std::memcpy(&t, b.data(), sizeof t);
    return t;
}

ZELV_NAND_PART_META_s metaOnFlash(fwtest::Rig &rig, uint32_t block = kTableBlock)
{
    ZELV_NAND_PART_META_s m;
    std::vector<uint8_t> b = rig.mainBytes(block, 2, 1);
    std::memcpy(&m, b.data(), sizeof m);
    return m;
}

void expectEntryOf(const ZELV_NAND_PART_s &e, const ImageSpec &s, const char *what)
{
    fwpack::HeaderWords h = fwpack::headerWords(s);
    EXPECT_EQ(e.Crc32, h.crc32) << what;
    EXPECT_EQ(e.VerNum, h.verNum) << what;
    EXPECT_EQ(e.VerDate, h.verDate) << what;
    EXPECT_EQ(e.ImgLen, h.imgLen) << what;
    EXPECT_EQ(e.MemAddr, h.memAddr) << what;
    EXPECT_EQ(e.Flag, h.flag) << what;
    EXPECT_EQ(e.Magic, kPtbMagic) << what;
}

void expectEmptyEntry(const ZELV_NAND_PART_s &e, const char *what)
{
    const ZELV_NAND_PART_s zero = {0, 0, 0, 0, 0, 0, kPtbMagic};
    EXPECT_EQ(std::memcmp(&e, &zero, sizeof e), 0) << what << ": zeros and the magic";
}

std::string reportLine(const char *name, bool ok)
{
    std::string n(name);
    n.resize(26, ' ');
    return "\r" + n + ":\t" + (ok ? "success\n" : "FAILED!\n");
}

uint32_t blobLen(const ImageSpec &s) { return static_cast<uint32_t>(fwpack::blobLength(s.data.size())); }

// A flash image file shared by consecutive runs, in a directory of its own.
struct FlashFile {
    zelvtest::TempDir dir{"fwprog-flash"};
    std::string path = dir / "flash.nand";
    sim::NandConfig config() const
    {
        sim::NandConfig c;
        c.imagePath = path;
        return c;
    }
};

void flush(fwtest::Rig &rig)
{
    std::string err;
    EXPECT_TRUE(rig.chip().flush(err)) << err;
}

} // namespace

TEST(ProgrammingRun, ReferencePayloadOnABlankFlash)
{
    fwpack::Payload ref = fwtest::referencePayload();
    auto images = fwtest::load(ref);
    fwtest::Rig rig;
    ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage() << "\n" << rig.soc.transcript();
    const std::string &t = rig.soc.transcript();

    ZELV_FWPROG_RESULT_s r = rig.record();
    const ZELV_FWPROG_RESULT_s &want = zelvtest::kReferenceRecord;
    EXPECT_EQ(r.Magic, want.Magic);
    EXPECT_EQ(r.BadBlockInfo, want.BadBlockInfo);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(r.Flag[i], want.Flag[i]) << "Flag[" << i << "]";

    const std::string rule(64, '-');
    EXPECT_EQ(t.rfind("\x1b[4l\r\n\r\n" + rule + "\r\n NAND Flash Programming Utility\r\n" + rule + "\r\n", 0), 0u) << "banner first";
    EXPECT_NE(t.find("\r\n Bootstrap code found in firmware!\n\r\tCrc32  :\t0x"), std::string::npos);
    EXPECT_NE(t.find("\r Bootloader code found in firmware!\n"), std::string::npos);
    EXPECT_EQ(fwtest::count(t, "\r\tVersion:\t1.0.0\n"), 6u);
    EXPECT_EQ(fwtest::count(t, "\r\tVerDate:\t2020/5/22\n"), 6u);
    EXPECT_EQ(fwtest::count(t, "\r\tMagic  :\t0xa324eb90\n"), 6u);
    EXPECT_NE(t.find("\r\tImgLen :\t2048\n"), std::string::npos);
    EXPECT_NE(t.find("\r\tMemAddr:\t0xa0001000\n"), std::string::npos);
    EXPECT_EQ(fwtest::count(t, "\r\nverifying image crc ... Done\n"), 6u);
    EXPECT_EQ(fwtest::count(t, "\r\nprogram ok\n\n"), 6u);
    EXPECT_EQ(fwtest::count(t, "\r\nfailed\n"), 0u);
    // The first table write finds a blank table block; the later ones a current table.
    EXPECT_EQ(fwtest::count(t, "\r\nPTB on flash is outdated, sanitizing ..."), 1u);
    EXPECT_EQ(fwtest::count(t, "Keep net device info"), 0u);
    EXPECT_EQ(fwtest::count(t, "\r\nerase Linux Hibernation Image ...Done\r\nprogram ok"), 1u) << "after the system software";

    std::string report = "\r\n------ Report ------\r\n";
    for (int id : {0, 2, 3, 4, 5, 6})
        report += reportLine(kNames[id], true);
    report += "\r\n\t- Program Terminated: SUCCESS -\r\n\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n";
    ASSERT_GE(t.size(), report.size());
    EXPECT_EQ(t.substr(t.size() - report.size()), report);
    EXPECT_EQ(reportLine("Bootstrap", true), "\rBootstrap                 :\tsuccess\n");

    // On the flash: the bootstrap's data in block 0, the table and meta record in block 1.
    std::vector<ImageSpec> specs;
    std::vector<std::string> deps;
    std::string err;
    ASSERT_TRUE(fwpack::parseManifest(ZELV_SOURCE_DIR "/payload/reference.json", specs, deps, err)) << err;
    std::vector<uint8_t> bst = rig.mainBytes(0, 0, 1);
    EXPECT_EQ(std::memcmp(bst.data(), specs[0].data.data(), 2048), 0);

    ZELV_NAND_PART_TABLE_s ptb = tableOnFlash(rig);
    for (const ImageSpec &s : specs) {
        static const int idOf[] = {0, 2, 3, 4, 5, 6};
        expectEntryOf(ptb.Part[idOf[s.slot]], s, s.entry.c_str());
    }
    for (int id : {1, 7, 8, 9})
        expectEmptyEntry(ptb.Part[id], kNames[id < 9 ? id : 1]);
    for (int id = 10; id < 15; ++id)
        EXPECT_EQ(ptb.Part[id].Magic, 0u) << "media entries cleared with the blank table";
    EXPECT_EQ(ptb.Param.Magic, kPtbMagic);
    ZELV_NAND_PART_META_s meta = metaOnFlash(rig);
    EXPECT_EQ(meta.Magic, 0x33219FBDu);
    EXPECT_EQ(meta.PartInfo[4].StartBlk, 21u);
    EXPECT_EQ(meta.PartInfo[4].NumBlks, 256u);

    // Each image's last page goes whole from its blob: past the image's end
    // it holds the blob's zero fill.
    for (const ImageSpec &s : specs) {
        static const int idOf[] = {0, 2, 3, 4, 5, 6};
        const fwpack::SlotPlace &place = ref.slots[s.slot];
        const uint32_t len = uint32_t(s.data.size());
        const uint32_t lastPage = len == 0 ? 0 : (len - 1) / 2048;
        std::vector<uint8_t> page = rig.mainBytes(meta.PartInfo[idOf[s.slot]].StartBlk + lastPage / 64, lastPage % 64);
        const uint8_t *blobPage = ref.bytes.data() + place.begin + fwpack::kHeaderSize + lastPage * 2048;
        ASSERT_LE(place.begin + fwpack::kHeaderSize + (lastPage + 1) * 2048, place.end) << s.entry;
        EXPECT_EQ(std::memcmp(page.data(), blobPage, 2048), 0) << s.entry;
        const uint32_t tail = (lastPage + 1) * 2048 - len;
        EXPECT_EQ(std::vector<uint8_t>(page.end() - tail, page.end()), std::vector<uint8_t>(tail, 0)) << s.entry;
    }
}

TEST(ProgrammingRun, RerunOverItsOwnFlashFindsTheTableCurrent)
{
    FlashFile file;
    std::vector<ImageSpec> specs = {fwtest::image(fwpack::BST, 100, 1), fwtest::image(fwpack::BLD, 5000, 2)};
    auto images = fwtest::load(specs);
    ZELV_NAND_PART_TABLE_s first;
    {
        fwtest::Rig rig(file.config());
        ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
        EXPECT_EQ(fwtest::count(rig.soc.transcript(), "outdated"), 1u);
        first = tableOnFlash(rig);
        flush(rig);
    }
    fwtest::Rig rig(file.config());
    ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
    const std::string &t = rig.soc.transcript();
    EXPECT_EQ(fwtest::count(t, "outdated"), 0u) << t;
    EXPECT_EQ(fwtest::count(t, "Can't get ptb"), 0u);
    EXPECT_NE(t.find("SUCCESS"), std::string::npos);
    ZELV_NAND_PART_TABLE_s again = tableOnFlash(rig);
    EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0) << "the same images give the same table";
    expectEntryOf(again.Part[0], specs[0], "BST");
    expectEntryOf(again.Part[2], specs[1], "BLD");
}

TEST(ProgrammingRun, OutdatedTableWithAValidParameterBlockKeepsIt)
{
    FlashFile file;
    {
        auto images = fwtest::load({fwtest::image(fwpack::BLD, 3000, 5)});
        fwtest::Rig rig(file.config());
        ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
        flush(rig);
    }
    // Rewrite the table block as another tool would leave it: entry 3 without
    // its magic, a filled parameter block with the magic, some reserved bytes.
    {
        fwtest::Rig rig(file.config());
        fwtest::clearImages();
        sim::RunEnd end = zelvhost::run(rig.soc, [] {
            fwtest::bringUpNand();
            alignas(32) static ZELV_NAND_PART_TABLE_s t;
            ASSERT_EQ(ZelvNonOS_NandGetPartTable(&t), 0);
            t.Part[3].Magic = 0x12345678u;
            t.Part[12] = {1, 2, 3, 4, 5, 6, 7};
            std::strcpy(t.Param.SN, "SN-0042");
            std::strcpy(t.Param.CmdLine, "console=ttyS0");
            t.Param.Wifi[1].IP = 0xC0A80102u;
            t.Param.Magic = kPtbMagic;
            t.Rsv[100] = 0x5A;
            ASSERT_GE(ZelvNonOS_NandProgBlock(reinterpret_cast<UINT8 *>(&t), sizeof t, ZelvNAND_FwPartInfo.StartBlk[1],
                                              ZelvNAND_FwPartInfo.NumBlks[1], NULL, NULL), 0);
        });
        ASSERT_EQ(end, sim::RunEnd::None) << rig.soc.endMessage();
        flush(rig);
    }
    ImageSpec pba = fwtest::image(fwpack::PBA, 7000, 6);
    auto images = fwtest::load({pba});
    fwtest::Rig rig(file.config());
    ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
    const std::string &t = rig.soc.transcript();
    EXPECT_NE(t.find("\r\nPTB on flash is outdated, sanitizing ...\r\nKeep net device info ..."), std::string::npos) << t;
    ZELV_NAND_PART_TABLE_s ptb = tableOnFlash(rig);
    expectEntryOf(ptb.Part[3], pba, "PBA");
    expectEmptyEntry(ptb.Part[2], "the bootloader's entry is cleared with the others");
    EXPECT_EQ(ptb.Part[12].Magic, 0u) << "all 15 entries are cleared";
    EXPECT_STREQ(ptb.Param.SN, "SN-0042");
    EXPECT_STREQ(ptb.Param.CmdLine, "console=ttyS0");
    EXPECT_EQ(ptb.Param.Wifi[1].IP, 0xC0A80102u);
    EXPECT_EQ(ptb.Rsv[100], 0x5A) << "reserved bytes survive";
}

TEST(ProgrammingRun, NoImageAtAll)
{
    fwtest::clearImages();
    fwtest::Rig rig;
    ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
    const std::string &t = rig.soc.transcript();
    EXPECT_EQ(t.find("code found"), std::string::npos);
    const std::string tail = "\r\n------ Report ------\r\n\r\n\t- Program Terminated: SUCCESS -\r\n"
                             "\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n";
    ASSERT_GE(t.size(), tail.size());
    EXPECT_EQ(t.substr(t.size() - tail.size()), tail);
    ZELV_FWPROG_RESULT_s r = rig.record();
    EXPECT_EQ(r.Magic, ZELV_FWPROG_RESULT_MAGIC);
    const uint8_t *raw = zelvhost::resultArea();
    for (int i = 4; i < 68; ++i)
        ASSERT_EQ(raw[i], 0) << "record byte " << i;
}

// One image of the walk fails a check: its code reaches the record and the
// report, the verdict is FAIL, and the images after it are still programmed.
TEST(ProgrammingRun, AFailingImageDoesNotStopTheWalk)
{
    struct Case {
        const char *what;
        std::function<ImageSpec()> make;
        int id;
        uint32_t code;
        const char *line;
    };
    const std::vector<Case> cases = {
        {"wrong magic", [] { auto s = fwtest::image(fwpack::BLD, 4000, 9); s.magic = 0; return s; }, 2, 1, "\r\nwrong magic!"},
        {"version 0", [] { auto s = fwtest::image(fwpack::PBA, 4000, 9); s.verNum = 0; return s; }, 3, 4, "\r\ninvalid version!"},
        {"date 0", [] { auto s = fwtest::image(fwpack::DSP, 4000, 9); s.verDate = 0; return s; }, 5, 5, "\r\ninvalid date!"},
        {"CRC mismatch", [] { auto s = fwtest::image(fwpack::BLD, 4000, 9); s.crc32 = 0x1234; return s; }, 2, 3, " != 0x00001234 failed!"},
        {"bootstrap of 2049 bytes", [] { return fwtest::image(fwpack::BST, 2049, 9); }, 0, 2, "BST length is bigger than 2KB"},
        {"bootloader too large", [] { return fwtest::image(fwpack::BLD, 0x40001, 9); }, 2, 2,
         "Bootloader length is bigger than partition size"},
        {"Linux kernel without room", [] { return fwtest::image(fwpack::LNX, 0, 9); }, 7, 2, "Please reserve 1 block for Linux DTB! Linux Kernel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImageSpec bad = c.make();
        ImageSpec after = fwtest::image(fwpack::ROM, 3000, 10);
        std::vector<ImageSpec> specs = {bad, after};
        if (bad.slot != fwpack::BST)
            specs.push_back(fwtest::image(fwpack::BST, 64, 11));
        auto images = fwtest::load(specs);
        fwtest::Rig rig;
        ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
        const std::string &t = rig.soc.transcript();
        ZELV_FWPROG_RESULT_s r = rig.record();
        EXPECT_EQ(r.Flag[c.id], (c.code << 24) | (blobLen(bad) & 0xFFFFFFu));
        EXPECT_EQ(r.Flag[6], blobLen(after)) << "the image after it programmed";
        std::string section = fwtest::between(t, std::string("Program ") + kNames[c.id], "code found");
        EXPECT_NE(section.find(std::string(c.line) + "\r\nfailed\n"), std::string::npos) << section;
        EXPECT_NE(t.find(reportLine(kNames[c.id], false)), std::string::npos);
        EXPECT_NE(t.find(reportLine("System ROM Data", true)), std::string::npos);
        EXPECT_NE(t.find("\r\n\t- Program Terminated: FAIL -\r\n"), std::string::npos);
        ZELV_NAND_PART_TABLE_s ptb = tableOnFlash(rig);
        expectEmptyEntry(ptb.Part[c.id], "no entry for the failed image");
        expectEntryOf(ptb.Part[6], after, "ROM");
    }
}

// A rerun over a flash that a clean run programmed with blocks 3, 40 and 300
// factory-bad, where the main copy of the bad-block table cannot be read once
// or at all: the table comes from the mirror (or, with neither copy readable,
// from the marks), so the factory-bad blocks are passed over and keep their
// marks, and every image goes in again.
TEST(ProgrammingRun, RerunWithAnUnreadableTableCopyKeepsTheFactoryMarks)
{
    const struct {
        const char *what;
        std::vector<sim::DmaFault> dma;
        std::vector<sim::BitFlipFault> flips;
    } cases[] = {
        {"the main copy's read fails once (transfer 6)", {{6, sim::DmaFault::Read}}, {}},
        {"the main copy is uncorrectable", {}, {{1023, 0, 1, 10}}},
        {"both copies are uncorrectable", {}, {{1023, 0, 1, 10}, {1022, 0, 1, 10}}},
    };
    fwpack::Payload ref = fwtest::referencePayload();
    auto images = fwtest::load(ref);
    FlashFile base;
    {
        sim::NandConfig cfg = base.config();
        cfg.faults.badBlocks = {3, 40, 300};
        fwtest::Rig rig(cfg);
        ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
        ASSERT_NE(rig.soc.transcript().find("Program Terminated: SUCCESS"), std::string::npos);
        flush(rig);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same programmed flash, with the faults of the case (and no
        // factory marks added by the model: only those on the flash).
        sim::NandConfig cfg;
        cfg.faults.dmaErrors = c.dma;
        cfg.faults.bitFlips = c.flips;
        fwtest::Rig rig(cfg);
        {
            fwtest::Rig from(base.config());
            std::vector<uint8_t> raw(2112);
            for (uint32_t pg = 0; pg < 1024 * 64; pg++) {
                if (from.chip().isErased(pg))
                    continue;
                from.chip().peek(pg, raw.data());
                rig.chip().poke(pg, raw.data());
            }
        }
        ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
        const std::string &t = rig.soc.transcript();
        EXPECT_NE(t.find("Read failed. <block 1023, page 0>."), std::string::npos) << t;
        EXPECT_NE(t.find("\r\n\t- Program Terminated: SUCCESS -\r\n"), std::string::npos) << t;
        for (uint32_t b : {3u, 40u, 300u})
            for (uint32_t pg = 0; pg < 2; pg++) {
                std::vector<uint8_t> raw(2112);
                rig.chip().peek(b * 64 + pg, raw.data());
                EXPECT_EQ(raw[2048], 0x00) << "factory mark of block " << b << " page " << pg;
            }
        EXPECT_NE(t.find("\r\ninitial bad block found. <block 40>"), std::string::npos) << t;
    }
}

// Block 1 of the table partition is factory-bad and block 2 can be erased
// only once: the bootstrap's table goes into block 2, the bootloader's table
// write then finds no block that takes it and block 2 is marked bad. The
// bootstrap went in, but no table on the flash records it any more: it is
// reported with the table's failure code, like the bootloader.
TEST(ProgrammingRun, ImageWhoseEntryALaterTableWriteLostIsNotReportedProgrammed)
{
    ImageSpec bst = fwtest::image(fwpack::BST, 64, 11);
    ImageSpec bld = fwtest::image(fwpack::BLD, 4000, 12);
    auto images = fwtest::load({bst, bld});
    sim::NandConfig cfg;
    cfg.faults.badBlocks = {1};
    cfg.faults.eraseFails.push_back({2, 1});
    fwtest::Rig rig(cfg);
    ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
    const std::string &t = rig.soc.transcript();
    ZELV_FWPROG_RESULT_s r = rig.record();
    EXPECT_EQ(r.Flag[0], (3u << 24) | (blobLen(bst) & 0xFFFFFFu)) << t;
    EXPECT_EQ(r.Flag[2], (3u << 24) | (blobLen(bld) & 0xFFFFFFu)) << t;
    // Programming the bootstrap itself went well.
    std::string section = fwtest::between(t, "Program Bootstrap", "code found");
    EXPECT_NE(section.find("\r\nprogram ok\n\n"), std::string::npos) << section;
    EXPECT_NE(t.find("\r\nBootstrap: its entry is lost from the partition table"), std::string::npos) << t;
    EXPECT_EQ(t.find("\r\nBootloader: its entry is lost"), std::string::npos) << "reported once, by its own table write";
    EXPECT_LT(t.find("its entry is lost"), t.find("------ Report ------"));
    EXPECT_NE(t.find(reportLine("Bootstrap", false)), std::string::npos);
    EXPECT_NE(t.find("\r\n\t- Program Terminated: FAIL -\r\n"), std::string::npos);
}

// The System ROM Data image spans blocks 341-343 (block 342 left behind,
// the data moving on to 343). Whether the run may call it programmed depends
// on the bad-block table a later boot finds on the flash: that table, not the
// run's, decides which blocks the image is read from.
TEST(ProgrammingRun, ImageALaterBootWouldNotReadBackIsReportedFailed)
{
    const std::string line = "\r\nSystem ROM Data: the bad block table on flash does not hold the blocks it lies in";
    const struct {
        const char *what;
        std::vector<sim::ProgramFault> programFails;
        std::vector<sim::EraseFault> eraseFails;
        std::vector<sim::BitFlipFault> bitFlips;
        bool ok;
    } cases[] = {
        // 342's mark cannot be written, but the table copies take it.
        {"unmarked, both copies written", {{342, -1, 0}}, {}, {}, true},
        // The main copy's block fails and is marked: a later boot takes the mirror.
        {"unmarked, only the mirror written", {{342, -1, 0}}, {{1023, 1}}, {}, true},
        // Neither copy can be rewritten: a later boot scans the marks, and 342 has none.
        {"unmarked, no copy written", {{342, -1, 0}}, {{1023, 1}, {1022, 1}}, {}, false},
        // 342 is marked, but the only copy a later boot finds is the stale
        // mirror, which its erase failure left behind: it holds 342 good.
        {"marked, stale mirror found", {{1023, -1, 0}}, {{1022, 1}}, {{342, 5, 1, 20}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ImageSpec bst = fwtest::image(fwpack::BST, 64, 11);
        ImageSpec rom = fwtest::image(fwpack::ROM, 200000, 13);
        auto images = fwtest::load({bst, rom});
        sim::NandConfig cfg;
        cfg.faults.programFails = c.programFails;
        cfg.faults.eraseFails = c.eraseFails;
        cfg.faults.bitFlips = c.bitFlips;
        fwtest::Rig rig(cfg);
        ASSERT_EQ(rig.runMain(), sim::RunEnd::JumpToZero) << rig.soc.endMessage();
        const std::string &t = rig.soc.transcript();
        ZELV_FWPROG_RESULT_s r = rig.record();
        std::string section = fwtest::between(t, "Program System ROM Data", "------ Report");
        EXPECT_NE(section.find("\r\nprogram ok\n\n"), std::string::npos) << "programming itself went well" << section;
        EXPECT_EQ(r.Flag[6], ((c.ok ? 0u : 1u) << 24) | (blobLen(rom) & 0xFFFFFFu)) << t;
        EXPECT_EQ(t.find(line) != std::string::npos, !c.ok) << t;
        EXPECT_EQ(r.Flag[0] >> 24, 0u) << "the bootstrap in block 0 is read back whatever the table";
    }
}
