// The flash checker on flashes built by hand: pages programmed through the
// BCH code, bad-block table copies, partition table and meta record written
// byte by byte, then faults put in one at a time.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Bch.h"
#include "FwCheck.h"

namespace {

using fwcheck::PartState;

// Builds whole flash images in memory, damages them in a known way and compares the checker's
// report with what that damage should give. Fixture holds the flash, the bad-block entries and the
// expected image; build() writes the table copies, partition table, meta record and data from
// them, and run() hands the bytes to the checker. Order matters: changes made before build() flow
// into all that it writes, while changes made after it damage a finished flash. Programming a page
// resets its spare bytes, so a bad-block mark must be set after the last write to that page.
constexpr uint32_t kPage = 2112, kMain = 2048, kPages = 64;
constexpr uint32_t kBld = 2;   // the bootloader's partition id

struct Flash {
    // Starts out erased, all 0xFF, so a page that is not programmed reads as blank.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(fwcheck::kFlashBytes, 0xFF);
    sim::BchPage bch{6};

    // Pages lie one after another with their spare bytes: block 3 page 5 is page 197 and starts at
    // byte 416064. Neither argument is checked against the device.
    uint8_t *page(uint32_t block, uint32_t pg) { return bytes.data() + ((size_t)block * kPages + pg) * kPage; }

    // Programs one page with ECC: main bytes, spare 0xFF except what is given.
    void program(uint32_t block, uint32_t pg, const uint8_t *main, const uint8_t *spare5 = nullptr)
    {
        uint8_t *p = page(block, pg);
        // Overwrites the page instead of only clearing bits as a real chip would, so a test can
        // program a page again without erasing it first.
        std::memcpy(p, main, kMain);
        std::memset(p + kMain, 0xFF, 64);
        // The four bytes go to spare bytes 1 to 4, which leaves spare byte 0, the one mark()
        // clears, at 0xFF.
        if (spare5)
            std::memcpy(p + kMain + 1, spare5, 4);
        // Last, once main and spare bytes are in place, so that the parity belongs to the page's
        // final contents.
        bch.program(p, p + kMain);
    }
    // The page decides the kind of mark: the cases here use pages 0 and 1 for factory-bad blocks
    // and pages 2 and 3 for late-developed ones.
    void mark(uint32_t block, uint32_t pg) { page(block, pg)[kMain] = 0x00; }
    // Bits count from the top of each byte: bit 100 is mask 0x08 in byte 12. The parity stays as
    // it was, so the flip is a read error and not new data.
    void flip(uint32_t block, uint32_t pg, uint32_t bit) { page(block, pg)[bit / 8] ^= (uint8_t)(0x80 >> (bit % 8)); }
};

void put32(uint8_t *p, uint32_t v)
{
    // Least significant byte first, whatever the machine: 0x8732DFE6 is stored as E6 DF 32 87.
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t crc(const uint8_t *p, size_t n)
{
    // The inner call returns zlib's starting value, so the result is the plain CRC-32 of the n
    // bytes.
    return (uint32_t)crc32(crc32(0, Z_NULL, 0), p, (uInt)n);
}

// Bad-block table copy: entries (0 good, 1 late, 3 factory) complemented.
void writeBbt(Flash &f, uint32_t block, const char *pattern, const std::vector<uint8_t> &entries)
{
    uint8_t main[kMain];
    std::memset(main, 0xFF, sizeof main);
    // Two bits a block, lowest pair first, cleared out of 0xFF: good stays 11, late becomes 10 and
    // factory 00. Entry 3 for block 3 turns byte 0 into 0x3F, and entry 1 for block 600 turns byte
    // 150 into 0xFE. The vector must hold all 1024 entries.
    for (uint32_t b = 0; b < 1024; b++)
        main[b / 4] = (uint8_t)(main[b / 4] & ~(entries[b] << (2 * (b % 4))));
    f.program(block, 0, main, reinterpret_cast<const uint8_t *>(pattern));
}

// Reference block ranges of the device without bad blocks.
const uint32_t kRanges[15][2] = {{0, 1},    {1, 2},    {3, 2},    {5, 16},    {21, 256},
                                 {277, 64}, {341, 112}, {0, 0},   {0, 0},     {0, 0},
                                 {453, 429}, {882, 0}, {882, 120}, {1002, 7}, {1009, 13}};

// The first six words of a partition table entry, in the order Fixture::entry() gives them: CRC,
// version number, version date, length, memory address, flag. The seventh, the magic, is set by
// writeTables.
struct Entry {
    uint32_t words[6];
};

// Writes pages 0 and 1 of the block as the partition table and page 2 as the meta record. The
// pairs give a partition id and its entry. editMeta gets the meta record after its CRC is set, so
// an edit that does not renew the CRC leaves a record that fails the check.
void writeTables(Flash &f, uint32_t block, const std::vector<std::pair<int, Entry>> &entries,
                 const std::function<void(uint8_t *)> &editMeta = nullptr)
{
    uint8_t ptb[4096] = {};
    // Entries are 28 bytes with the magic in the last four, and all ten get it, recorded or not.
    // An unused entry is therefore zeros plus a magic.
    for (int i = 0; i < 10; i++)
        put32(ptb + 28 * i + 24, 0x8732DFE6u);
    put32(ptb + 1524, 0x8732DFE6u);
    std::memset(ptb + 28 * 10, 0xFF, 28 * 5);   // entries 10-14 as a blank table leaves them
    // Comes after the defaults, since it fills in only the six words and relies on the magic
    // already being there. Partition 2 takes bytes 56 to 79, with its magic at 80.
    for (auto &e : entries)
        for (int k = 0; k < 6; k++)
            put32(ptb + 28 * e.first + 4 * k, e.second.words[k]);
    f.program(block, 0, ptb);
    f.program(block, 1, ptb + 2048);

    uint8_t meta[2048] = {};
    // Each partition has 40 bytes: start, count and a name of at most 31 characters, whose final
    // zero comes from the cleared buffer. Fifteen of them end at byte 600.
    for (int i = 0; i < 15; i++) {
        put32(meta + 40 * i, kRanges[i][0]);
        put32(meta + 40 * i + 4, kRanges[i][1]);
        std::strncpy(reinterpret_cast<char *>(meta + 40 * i + 8), fwcheck::kPartitionNames[i], 31);
    }
    put32(meta + 600, 0x33219FBDu);
    put32(meta + 792, 0xA0001000u);
    // The CRC covers 948 bytes, its own field at 904 included, and that field is still zero at
    // this point. Whoever renews it must zero the field first.
    put32(meta + 904, crc(meta, 948));
    if (editMeta)
        editMeta(meta);
    f.program(block, 2, meta);
}

// Writes data over the range's blocks, skipping those in skip.
void writeData(Flash &f, uint32_t start, uint32_t count, const std::vector<uint8_t> &data,
               const std::vector<uint32_t> &skip = {})
{
    // off is the position in the data and moves only when a page is written, so a skipped block
    // shifts the rest into the next one. With block 3 skipped, the bootloader's 38 pages land in
    // block 4. Data that does not fit in the range is dropped silently, which the case of the
    // overlong image relies on.
    size_t off = 0;
    for (uint32_t b = start; b < start + count && off < data.size(); b++) {
        if (std::find(skip.begin(), skip.end(), b) != skip.end())
            continue;
        for (uint32_t pg = 0; pg < kPages && off < data.size(); pg++, off += kMain) {
            // Cleared for each page, so the tail of a short last page is programmed as zeros.
            uint8_t main[kMain] = {};
            std::memcpy(main, data.data() + off, std::min<size_t>(kMain, data.size() - off));
            f.program(b, pg, main);
        }
    }
}

std::vector<uint8_t> pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; i++) {
        // A linear congruential sequence modulo 2^32: the same seed gives the same bytes on every
        // run, so the offsets in expected findings stay valid.
        seed = seed * 1103515245u + 12345u;
        d[i] = (uint8_t)(seed >> 16);
    }
    return d;
}

// The bootloader image of the fixture: 76 764 bytes, 38 pages of block 3.
struct Fixture {
    Flash f;
    // One entry a block, in the values writeBbt takes. Changing one sets no mark in the flash; a
    // test does that separately, or leaves it out to make the two disagree.
    std::vector<uint8_t> entries = std::vector<uint8_t>(1024, 0);
    fwcheck::Image img;
    fwcheck::Expected exp;

    Fixture()
    {
        img.partition = kBld;
        img.data = pattern(76764, 7);
        img.imgLen = 76764;
        img.crc32 = crc(img.data.data(), img.data.size());
        img.verNum = 0x01000000u;
        img.verDate = 0x07E40516u;
        img.memAddr = 0xA0000000u;
        img.magic = 0xA324EB90u;
        // After the CRC and length are taken, so both cover the 76764 image bytes and not the fill
        // up to 77824.
        img.data.resize(38 * kMain, 0);   // the blob's zero fill
        // The expected set holds a copy, so a test that changes img later has to store it here
        // again.
        exp.images.push_back(img);
    }
    // Built from img at the time of the call, so an image replaced in a setup step is recorded
    // with its new length and CRC.
    Entry entry() const { return Entry{{img.crc32, img.verNum, img.verDate, img.imgLen, img.memAddr, img.flag}}; }
    // The blocks in skip must be the bad ones of the image's range, blocks 3 and 4; data written
    // over a marked block would wipe its mark.
    void build(uint32_t tableBlock = 1, const std::vector<uint32_t> &skip = {})
    {
        writeBbt(f, 1023, "Bbt2", entries);
        writeBbt(f, 1022, "3tbB", entries);
        writeTables(f, tableBlock, {{(int)kBld, entry()}});
        writeData(f, 3, 2, std::vector<uint8_t>(img.data.begin(), img.data.begin() + img.imgLen), skip);
    }
    fwcheck::Report run() const { return fwcheck::check(f.bytes.data(), exp); }
};

// Puts all findings into one string, so a test can search for a phrase without knowing which
// finding holds it.
std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &l : v)
        s += l + "\n";
    return s;
}

TEST(FwCheck, BlankFlashHasNoTablesAndNothingRecorded)
{
    Fixture fx;
    fwcheck::Report r = fx.run();
    EXPECT_FALSE(r.consistent());
    EXPECT_EQ(r.mainCopyBlock, -1);
    EXPECT_EQ(r.mirrorCopyBlock, -1);
    std::string all = joined(r.findings);
    EXPECT_NE(all.find("main copy missing"), std::string::npos) << all;
    EXPECT_NE(all.find("mirror copy missing"), std::string::npos) << all;
    EXPECT_NE(all.find("partition table: none in block 1"), std::string::npos) << all;
    EXPECT_NE(all.find("meta record: none in block 1"), std::string::npos) << all;
    // Exactly these four: a partition that is not recorded shows in its own line and state but is
    // no finding, even when an image was given for it.
    EXPECT_EQ(r.findings.size(), 4u) << all;
    // Partition 1 is left out because it holds the tables themselves and has a state of its own,
    // TableBlock, on a consistent flash.
    for (int id = 0; id < fwcheck::kNumPartitions; id++)
        if (id != 1) {
            EXPECT_EQ(r.parts[id].state, PartState::NotRecorded) << id;
        }
    EXPECT_NE(r.parts[kBld].line.find("not recorded (an image was given)"), std::string::npos);
}

TEST(FwCheck, HandWrittenFlashIsConsistent)
{
    Fixture fx;
    fx.build();
    fwcheck::Report r = fx.run();
    EXPECT_TRUE(r.consistent()) << joined(r.findings);
    EXPECT_EQ(r.mainCopyBlock, 1023);
    EXPECT_EQ(r.mirrorCopyBlock, 1022);
    EXPECT_EQ(r.parts[kBld].state, PartState::Intact) << r.parts[kBld].line;
    EXPECT_EQ(r.parts[kBld].line, "partition 2 Bootloader: recorded, data intact (76764 bytes, 38 pages, block 3)");
    EXPECT_EQ(r.parts[0].state, PartState::NotRecorded);
    EXPECT_EQ(r.parts[1].state, PartState::TableBlock);
}

// Pages the chip cannot read: a later boot on it takes the mirror when the
// main copy's page is one of them, and finds an image page among them
// unreadable.
TEST(FwCheck, PagesTheChipCannotRead)
{
    Fixture fx;
    // Set while build() writes both copies, then taken back before the main copy alone is
    // rewritten. The mirror and the marks then agree on block 600, and the main copy is stale.
    fx.entries[600] = 1;
    fx.build();
    // The mirror alone holds block 600 late-developed bad, as its marks do.
    fx.f.mark(600, 2);
    fx.entries[600] = 0;
    std::memset(fx.f.page(1023, 0), 0xFF, kPage);
    writeBbt(fx.f, 1023, "Bbt2", fx.entries);
    // The control: with all pages readable the stale main copy is used and contradicts the marks.
    // Without this the change to the mirror below would prove nothing.
    ASSERT_FALSE(fx.run().consistent()) << "the stale main copy is the one read";

    // The third argument lists block and page pairs to be treated as unreadable although their
    // bytes are sound. Losing the main copy removes the complaint about block 600, which leaves
    // the two findings for the unreadable pages.
    fwcheck::Report r = fwcheck::check(fx.f.bytes.data(), fx.exp, {{1023, 0}, {3, 5}});
    std::string all = joined(r.findings);
    EXPECT_NE(all.find("main copy in block 1023: page 0 uncorrectable"), std::string::npos) << all;
    EXPECT_EQ(all.find("block 600 is good"), std::string::npos) << "the mirror is used: " << all;
    EXPECT_EQ(r.parts[kBld].state, PartState::Differs);
    EXPECT_NE(all.find("(block 3 page 5: uncorrectable)"), std::string::npos) << all;
    EXPECT_EQ(r.findings.size(), 2u) << all;
}

// Also guards the fixtures: writeTables fills the meta record from kRanges, so if the two drifted
// apart, flashes meant to be consistent would be reported as departing from the plan.
TEST(FwCheck, FirmwarePlanIsTheReferenceLayout)
{
    fwcheck::Range plan[fwcheck::kNumFwPartitions];
    fwcheck::firmwarePlan(plan);
    for (int i = 0; i < fwcheck::kNumFwPartitions; i++) {
        EXPECT_EQ(plan[i].start, kRanges[i][0]) << i;
        EXPECT_EQ(plan[i].count, kRanges[i][1]) << i;
    }
}

// One fault at a time on the consistent fixture; each case names what the
// verdict must say.
TEST(FwCheck, Faults)
{
    // The overall verdict and the bootloader's state are separate expectations: a damaged table
    // makes the flash inconsistent while the image may still be intact. A null step is left out,
    // and a null finding means that no text is looked for.
    struct Case {
        const char *name;
        std::function<void(Fixture &)> setup;   // before build
        std::function<void(Fixture &)> fault;   // after build
        bool consistent;
        PartState bld;
        const char *finding;                    // substring of a finding line
    };
    const Case cases[] = {
        {"six flipped bits in one sector are corrected", nullptr,
         [](Fixture &x) {
             // Bits 100 to 285 all fall in the first 512-byte sector, which puts the page at the
             // limit of the correction.
             for (uint32_t k = 0; k < 6; k++)
                 x.f.flip(3, 5, 100 + 37 * k);
         },
         true, PartState::Intact, nullptr},
        {"seven flipped bits in one sector are beyond correction", nullptr,
         [](Fixture &x) {
             // The added 512 * 8 bits move the flips into the second sector. Page 5 of the image
             // starts at 5 * 2048 = 0x2800, the offset in the finding.
             for (uint32_t k = 0; k < 7; k++)
                 x.f.flip(3, 5, 512 * 8 + 100 + 37 * k);
         },
         false, PartState::Differs,
         "partition 2 Bootloader: data differs: 1 of 38 pages, first at image offset 0x00002800 (block 3 page 5: "
         "uncorrectable)"},
        {"a data byte changed with valid parity", nullptr,
         [](Fixture &x) {
             // Reprogramming renews the parity, so the page reads without error and only the
             // comparison with the image can notice. Offset 37 * 2048 + 900 is 0x12B84, still
             // within the image's 988 bytes on this page.
             uint8_t main[kMain];
             std::memcpy(main, x.f.page(3, 37), kMain);
             main[900] ^= 0x10;
             x.f.program(3, 37, main);
         },
         false, PartState::Differs, "first at image offset 0x00012B84 (block 3 page 37: byte"},
        {"bytes past the image's length in its last page do not count", nullptr,
         [](Fixture &x) {
             uint8_t main[kMain];
             std::memcpy(main, x.f.page(3, 37), kMain);
             main[2047] = 0x55;   // 76764 = 37 * 2048 + 988
             x.f.program(3, 37, main);
         },
         true, PartState::Intact, nullptr},
        {"a missing page is an erased page", nullptr,
         [](Fixture &x) { std::memset(x.f.page(3, 20), 0xFF, kPage); },
         false, PartState::Differs, "(block 3 page 20: erased)"},
        {"a factory-bad block is skipped",
         [](Fixture &x) {
             // Entry and mark are both set before build(), and the loop below derives the skip
             // list from the entry, so table, marks and data placement agree and the image starts
             // in block 4.
             x.entries[3] = 3;
             x.f.mark(3, 0);
         },
         [](Fixture &) {}, true, PartState::Intact, nullptr},
        {"a late-developed bad block is skipped",
         [](Fixture &x) {
             x.entries[3] = 1;
             x.f.mark(3, 2);
             x.f.mark(3, 3);
         },
         [](Fixture &) {}, true, PartState::Intact, nullptr},
        {"data in a block the table holds as bad is not read", nullptr,
         [](Fixture &x) {
             // The table and the marks call block 3 bad, but the image lies there.
             x.entries[3] = 3;
             // Set after the data is written, which would have wiped it. The checker now passes
             // over block 3 and looks in block 4, which is erased, so all 38 pages differ.
             x.f.mark(3, 1);
             writeBbt(x.f, 1023, "Bbt2", x.entries);
             writeBbt(x.f, 1022, "3tbB", x.entries);
         },
         false, PartState::Differs, "partition 2 Bootloader: data differs: 38 of 38 pages"},
        {"image longer than the usable part of its range",
         [](Fixture &x) {
             // With block 4 bad only the 64 pages of block 3 are left, while 131072 + 5000 bytes
             // need 67.
             x.entries[4] = 3;
             x.f.mark(4, 0);
             x.img.data = pattern(64 * kMain + 5000, 9);
             x.img.imgLen = (uint32_t)x.img.data.size();
             x.img.crc32 = crc(x.img.data.data(), x.img.data.size());
             x.exp.images[0] = x.img;
         },
         [](Fixture &) {}, false, PartState::Differs,
         "partition 2 Bootloader: data runs past its range blocks 3-4: 64 of 67 pages found"},
        {"table copies disagree", nullptr,
         [](Fixture &x) {
             // A copy, so that the fixture's entries, and with them the main copy, keep block 500
             // as good.
             std::vector<uint8_t> e = x.entries;
             e[500] = 1;
             // rewrite the mirror in a fresh block below: the highest copy wins,
             // so put it in 1022 after erasing that block
             std::memset(x.f.page(1022, 0), 0xFF, kPage);
             writeBbt(x.f, 1022, "3tbB", e);
         },
         false, PartState::Intact, "copies disagree on block 500: main entry 0, mirror entry 1"},
        {"mirror copy missing", nullptr, [](Fixture &x) { std::memset(x.f.page(1022, 0), 0xFF, kPage); }, false,
         PartState::Intact, "mirror copy missing (no \"3tbB\" in blocks 960-1023)"},
        {"main copy unreadable: the mirror is used", nullptr,
         [](Fixture &x) {
             // Eight flips between bits 3 and 80 are all in the first sector, two more than can be
             // corrected. The image is still judged intact because the mirror gives the same
             // entries.
             for (uint32_t k = 0; k < 8; k++)
                 x.f.flip(1023, 0, 11 * k + 3);
         },
         false, PartState::Intact, "main copy in block 1023: page 0 uncorrectable"},
        {"marks without a table entry", nullptr, [](Fixture &x) { x.f.mark(600, 2); }, false, PartState::Intact,
         "block 600 is good in the main copy but late-developed bad by its marks"},
        {"table entry without marks", nullptr,
         [](Fixture &x) {
             // Both copies are rewritten alike, so they agree with each other and the disagreement
             // is with the marks alone.
             x.entries[700] = 3;
             std::memset(x.f.page(1023, 0), 0xFF, kPage);
             std::memset(x.f.page(1022, 0), 0xFF, kPage);
             writeBbt(x.f, 1023, "Bbt2", x.entries);
             writeBbt(x.f, 1022, "3tbB", x.entries);
         },
         false, PartState::Intact, "block 700 is factory bad in the main copy but good by its marks"},
        {"copies below a factory-bad top block", 
         [](Fixture &x) {
             x.entries[1023] = 3;
             x.f.mark(1023, 0);
         },
         [](Fixture &x) {
             // build() has put the main copy into block 1023 and wiped the mark set before. Both
             // old copies are erased, the mark is set again, and the pair is written one block
             // lower.
             std::memset(x.f.page(1023, 0), 0xFF, kPage);
             std::memset(x.f.page(1022, 0), 0xFF, kPage);
             x.f.mark(1023, 0);
             writeBbt(x.f, 1022, "Bbt2", x.entries);
             writeBbt(x.f, 1021, "3tbB", x.entries);
         },
         true, PartState::Intact, nullptr},
        {"table in the second block when the first is factory bad",
         [](Fixture &x) {
             x.entries[1] = 3;
             x.f.mark(1, 0);
         },
         [](Fixture &x) {
             // build() wrote the tables into block 1 and so cleared its mark. The three pages are
             // erased and the block marked again before the tables go into block 2.
             std::memset(x.f.page(1, 0), 0xFF, 3 * kPage);
             x.f.mark(1, 0);
             writeTables(x.f, 2, {{(int)kBld, x.entry()}});
         },
         true, PartState::Intact, nullptr},
        {"meta record CRC wrong", nullptr,
         [](Fixture &x) {
             std::memset(x.f.page(1, 2), 0xFF, kPage);
             // Changes the first letter of partition 12's name and leaves the CRC alone, so the
             // stored sum no longer fits the record.
             writeTables(x.f, 1, {{(int)kBld, x.entry()}}, [](uint8_t *m) { m[40 * 12 + 8] ^= 1; });
         },
         false, PartState::Intact, "meta record: CRC"},
        {"meta record range differs from the plan", nullptr,
         [](Fixture &x) {
             std::memset(x.f.page(1, 0), 0xFF, 3 * kPage);
             writeTables(x.f, 1, {{(int)kBld, x.entry()}}, [](uint8_t *m) {
                 put32(m + 40 * 2, 4);
                 // Zeroed and computed again, so the CRC holds and the range is what is wrong. The
                 // image counts as differing because its data is then looked for from block 4 on,
                 // while it lies in block 3.
                 put32(m + 904, 0);
                 put32(m + 904, crc(m, 948));
             });
         },
         false, PartState::Differs, "meta record: partition 2 Bootloader range is [4, +2), the plan gives [3, +2)"},
        {"meta record missing", nullptr, [](Fixture &x) { std::memset(x.f.page(1, 2), 0xFF, kPage); }, false,
         PartState::Intact, "meta record: none in block 1 (page 2 erased)"},
        {"entry differs from the image header", nullptr,
         [](Fixture &x) {
             std::memset(x.f.page(1, 0), 0xFF, 3 * kPage);
             Entry e = x.entry();
             // Only the version number is changed; the image's pages are untouched, yet a mismatch
             // with the header is enough for the state Differs.
             e.words[1] = 0x01000001u;
             writeTables(x.f, 1, {{(int)kBld, e}});
         },
         false, PartState::Differs, "entry differs from the image header: VerNum 0x01000001 (image 0x01000000)"},
        {"recorded without an image", nullptr,
         [](Fixture &x) {
             std::memset(x.f.page(1, 0), 0xFF, 3 * kPage);
             writeTables(x.f, 1, {{(int)kBld, x.entry()}, {5, Entry{{1, 1, 1, 1, 1, 1}}}});
         },
         false, PartState::Intact, "partition 5 DSP uCode: recorded (length 1, CRC 0x00000001) but no image"},
        {"entry without its magic", nullptr,
         [](Fixture &x) {
             std::memset(x.f.page(1, 0), 0xFF, 3 * kPage);
             writeTables(x.f, 1, {{(int)kBld, x.entry()}});
             // Entry 6 has its magic at byte 28 * 6 + 24 = 192. The page is read back, edited and
             // programmed again, so its parity is valid and the missing magic is the only fault.
             uint8_t main[kMain];
             std::memcpy(main, x.f.page(1, 0), kMain);
             put32(main + 28 * 6 + 24, 0);
             x.f.program(1, 0, main);
         },
         false, PartState::Intact, "partition table: entry 6 has magic 0x00000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        if (c.setup)
            c.setup(fx);
        // Taken from the entries after setup, so a case that makes block 3 or 4 bad gets its data
        // placed around that block without saying so itself.
        std::vector<uint32_t> skip;
        for (uint32_t b = 3; b < 5; b++)
            if (fx.entries[b])
                skip.push_back(b);
        fx.build(1, skip);
        if (c.fault)
            c.fault(fx);
        fwcheck::Report r = fx.run();
        std::string all = joined(r.findings);
        EXPECT_EQ(r.consistent(), c.consistent) << all;
        EXPECT_EQ(r.parts[kBld].state, c.bld) << r.parts[kBld].line;
        if (c.finding) {
            EXPECT_NE(all.find(c.finding), std::string::npos) << all;
        }
    }
}

// The Linux kernel keeps the last block of its range for the device tree. The
// plan of this device gives the kernel no blocks, so the meta record here
// gives it four (which the check reports as a departure from the plan).
TEST(FwCheck, DeviceTreeInTheLastBlockOfTheLinuxPartition)
{
    struct Case {
        const char *name;
        uint32_t treeVersion;
        bool writeTree;
        PartState linux;
        const char *finding;
    };
    const Case cases[] = {
        {"tree intact", 17, true, PartState::Intact, nullptr},
        {"tree missing", 17, false, PartState::Differs,
         "partition 7 Linux Kernel: device tree differs: 1 of 1 pages, first at image offset 0x00000000 (block 456 "
         "page 0: erased)"},
        {"tree of version 16 is no tree: the kernel has the whole range", 16, false, PartState::Intact, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        fwcheck::Image lnx;
        lnx.partition = 7;
        // Blocks 453 to 455 of the four-block range, which leaves block 456 free for the tree.
        lnx.data = pattern(3 * kPages * kMain, 11);   // fills three blocks
        lnx.imgLen = (uint32_t)lnx.data.size();
        lnx.crc32 = crc(lnx.data.data(), lnx.data.size());
        lnx.verNum = 1;
        lnx.verDate = 1;
        fx.exp.images = {lnx};
        fx.exp.hasDtb = true;
        fx.exp.dtb.imgLen = 40;
        fx.exp.dtb.data = std::vector<uint8_t>(kMain, 0);
        // The start of a flattened device tree header, whose fields are big-endian, unlike the
        // tables above: the magic, the total size 40 and, at byte 20, the version.
        const uint8_t head[24] = {0xD0, 0x0D, 0xFE, 0xED, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  (uint8_t)c.treeVersion};
        std::memcpy(fx.exp.dtb.data.data(), head, sizeof head);

        writeBbt(fx.f, 1023, "Bbt2", fx.entries);
        writeBbt(fx.f, 1022, "3tbB", fx.entries);
        Entry e{{lnx.crc32, lnx.verNum, lnx.verDate, lnx.imgLen, lnx.memAddr, lnx.flag}};
        // The standard layout gives partition 7 no blocks, so its range is set by hand to 453 to
        // 456 and the CRC renewed over a zeroed field.
        writeTables(fx.f, 1, {{7, e}}, [](uint8_t *m) {
            put32(m + 40 * 7, 453);
            put32(m + 40 * 7 + 4, 4);
            put32(m + 904, 0);
            put32(m + 904, crc(m, 948));
        });
        writeData(fx.f, 453, 4, lnx.data);
        // Only the 40 bytes of the tree are passed; writeData fills the rest of the page with
        // zeros, as the expected page has them. When this is left out, block 456 stays erased.
        if (c.writeTree)
            writeData(fx.f, 456, 1, std::vector<uint8_t>(fx.exp.dtb.data.begin(), fx.exp.dtb.data.begin() + 40));

        fwcheck::Report r = fx.run();
        std::string all = joined(r.findings);
        EXPECT_EQ(r.parts[7].state, c.linux) << r.parts[7].line;
        EXPECT_NE(all.find("meta record: partition 7 Linux Kernel range is [453, +4), the plan gives [0, +0)"),
                  std::string::npos)
            << all;
        if (c.finding) {
            EXPECT_NE(all.find(c.finding), std::string::npos) << all;
        } else {
            // The departure from the plan is then the only finding. For version 16 this also shows
            // that the erased block 456 is not taken for a missing tree.
            EXPECT_EQ(r.findings.size(), 1u) << all;
        }
    }
}

} // namespace
