// Flash check: bad-block marks and table copies, partition table and meta
// record, and the data of every recorded partition.
//
// How the flash is read (the formats as this check understands them):
//
// Bad-block marks. Byte 0 of a page's spare area, 0xFF meaning no mark; only
// pages 0 to 3 of a block count. The first of them that carries a mark decides:
// page 0 or 1 is the device maker's mark (factory bad), page 2 or 3 the
// utility's own (late-developed bad). Marks are read raw: byte 0 lies outside
// the BCH code.
//
// Bad-block table copies. Page 0 of a block near the top of the device; spare
// bytes 1 to 4 hold "Bbt2" (main copy) or "3tbB" (mirror). A copy is searched
// for as a later boot does it: from the highest block that carries no mark
// (block 0 if every block above it does) down through a window of 64 blocks,
// the highest block carrying a copy's pattern (read raw) being that copy.
// The main area, read through the BCH code, holds the complement of the table,
// two bits per block, four blocks per byte, lowest bits first (256 bytes for
// 1024 blocks), then 0xFF. After the complement an entry reads 0 good,
// 1 late-developed bad, 2 other bad (answered as late-developed bad), 3 factory
// bad. The table a later boot uses is the main copy's, the mirror's when the
// main copy is missing or unreadable; with neither, the marks themselves.
// A page that the chip cannot read (a read fault the caller names) is
// unreadable to a later boot too, whatever the file holds, unless erased.
//
// Agreement with the marks: the class of every block in the table in use
// (good, factory bad, late-developed bad) must equal the class its marks give.
// A block the table holds as bad while its marks are gone (or the reverse) is
// a finding, whatever sequence of events left it so.
//
// Partition plan. The ten firmware partitions are packed upward from block 0
// in id order, each taking its size in whole 128 KiB blocks, with no allowance
// for bad blocks; the table partition (id 1) is therefore known without reading
// anything: blocks [1, 3) on this device.
//
// Partition table and meta record. Both live in the first block of the table
// partition that the table in use holds as good: the table (4096 bytes) in
// pages 0 and 1, the meta record (2048 bytes) in page 2, read through the BCH
// code. A page that fails the code but is erased (at most t = 6 zero bits in
// every sector, spare group included) reads as 0xFF bytes, as a later boot
// would see it. Records are little-endian and packed:
//   table entry i (28 bytes at 28 * i, i = 0..14): Crc32, VerNum, VerDate,
//     ImgLen, MemAddr, Flag, Magic 0x8732DFE6; parameter block magic at 1524;
//   meta record: PartInfo i (40 bytes at 40 * i: StartBlk, NumBlks, Name[32]),
//     Magic 0x33219FBD at 600, Crc32 at 904 = CRC-32 of bytes 0 to 947 taken
//     with the Crc32 field zero.
// An entry counts as recorded when it carries the magic and any of its six
// header words is not zero (the utility writes zeros with the magic into the
// entries of partitions it has not programmed).
//
// Partition data. For every recorded partition the range of the meta record
// (the plan's range for ids 0 to 9 when the meta record is unusable) is walked
// in increasing block order, blocks the table in use holds as bad (factory or
// late-developed) being skipped: a block that failed while it was programmed
// was marked and its data went on in the next block, and a late-developed bad
// block that was erased again returned to good. Each usable block holds the
// next 64 pages of the image. What goes to the flash is the image's data, the
// ImgLen bytes behind its 256-byte header, in whole 2048-byte pages (one page
// for ImgLen 0); the bytes of the last page past ImgLen are not compared. For
// the Linux kernel with a device tree given (tree magic 0xD00DFEED, version
// word above 16, both big-endian) the last block of the range holds the tree
// and the kernel uses the blocks before it.
#include "FwCheck.h"

#include "Bch.h"
#include "HostBytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace fwcheck {

using hostio::le32;

const char *const kPartitionNames[kNumPartitions] = {
    "Bootstrap",       "Partition Table",  "Bootloader",    "SD Firmware Update Code",
    "System Software", "DSP uCode",        "System ROM Data", "Linux Kernel",
    "Linux Root FS",   "Linux Hibernation Image", "Storage1", "Storage2",
    "Index for Video Recording", "User Settings", "Calibration Data"};

namespace {

// Partition sizes in bytes, ids 0 to 9 (the board's size table).
const uint32_t kFwPartitionBytes[kNumFwPartitions] = {
    0x800, 0x40000, 0x40000, 0x200000, 0x2000000, 0x800000, 0xE00000, 0, 0, 0};

constexpr uint32_t kBlockBytes = kMainBytes * kPagesPerBlock;
constexpr uint32_t kTableMagic = 0x8732DFE6u;
constexpr uint32_t kMetaMagic = 0x33219FBDu;
constexpr uint32_t kTableBytes = 4096;
constexpr uint32_t kMetaBytes = 2048;
constexpr uint32_t kMetaCrcOffset = 904;
constexpr uint32_t kMetaCrcCover = 948;
constexpr uint32_t kBbtSearchBlocks = 64;
constexpr uint32_t kBbtBytes = kBlocks / 4;
constexpr int kEccBits = 6;
constexpr size_t kMaxListed = 16;   // per-block findings listed before a summary line

const uint8_t kMainPattern[4] = {'B', 'b', 't', '2'};
const uint8_t kMirrorPattern[4] = {'3', 't', 'b', 'B'};

enum Class { kGood = 0, kFactoryBad = 1, kLateBad = 2 };

const char *className(int c)
{
    return c == kGood ? "good" : c == kFactoryBad ? "factory bad" : "late-developed bad";
}

uint32_t be32(const uint8_t *p)
{
    return ((uint32_t)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

uint32_t crc32Of(const uint8_t *p, size_t n)
{
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), p, (uInt)n);
}

std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

std::string partName(int id)
{
    return fmt("partition %d %s", id, kPartitionNames[id]);
}

std::string blockSpan(uint32_t first, uint32_t last)
{
    return first == last ? fmt("block %u", first) : fmt("blocks %u-%u", first, last);
}

enum class PageState { Ok, Erased, Uncorrectable };

class Checker {
public:
    Checker(const uint8_t *flash, const Expected &e, const std::vector<PageRef> &unreadable, Report &r)
        : flash_(flash), exp_(e), unreadable_(unreadable), rep_(r), bch_(kEccBits)
    {
    }
    void run();

private:
    const uint8_t *page(uint32_t block, uint32_t pg) const
    {
        return flash_ + ((size_t)block * kPagesPerBlock + pg) * kPageBytes;
    }
    PageState readPage(uint32_t block, uint32_t pg, uint8_t *main, uint8_t *spare) const;
    int marksClass(uint32_t block) const;
    int walkClass(uint32_t block) const;
    void finding(const std::string &s) { rep_.findings.push_back(s); }
    void line(const std::string &s) { rep_.lines.push_back(s); }

    void checkBbt();
    bool loadCopy(int block, const char *name, const uint8_t *pattern, uint8_t *table);
    void checkTables();
    // The steps of checkTables: the first block of the table partition the
    // table in use holds good (-1: none); its three pages read; the partition
    // table (pages 0 and 1) and the meta record (page 2) checked, each
    // giving its state for the status line; the meta record's ranges taken.
    int tableBlock() const;
    void readTablePages(uint32_t blk, uint8_t *meta, PageState st[3]);
    std::string checkPartitionTable(int blk, const PageState st[3], bool noImages);
    bool checkMetaRecord(int blk, PageState st, const uint8_t *meta, bool noImages, std::string &state);
    void takeMetaRanges(const uint8_t *meta);
    void checkPartition(int id);

    struct Walk {
        uint32_t wanted = 0, found = 0, badPages = 0;
        uint32_t firstBlock = 0, lastBlock = 0;
        bool any = false, diffKnown = false;
        uint32_t firstDiff = 0;        // image offset of the first difference
        std::string firstProblem;      // where and what
        std::vector<uint8_t> bytes;    // the image as read (imgLen bytes at most)
    };
    Walk walk(Range r, uint32_t imgLen, const std::vector<uint8_t> *expect) const;
    void reportData(int id, const char *what, Range r, const Walk &w, bool &ok);

    const uint8_t *flash_;
    const Expected &exp_;
    const std::vector<PageRef> &unreadable_;
    Report &rep_;
    sim::BchPage bch_;

    int marks_[kBlocks] = {};
    bool haveTable_ = false;
    uint8_t table_[kBbtBytes] = {};   // after the complement: 2-bit entries

    Range plan_[kNumFwPartitions];
    Range ranges_[kNumPartitions];
    bool haveRange_[kNumPartitions] = {};
    bool tablePresent_ = false;
    uint8_t ptb_[kTableBytes];
};

PageState Checker::readPage(uint32_t block, uint32_t pg, uint8_t *main, uint8_t *spare) const
{
    const uint8_t *p = page(block, pg);
    std::memcpy(main, p, kMainBytes);
    std::memcpy(spare, p + kMainBytes, kSpareBytes);
    sim::BchPageResult res = bch_.read(main, spare);
    if (!res.failed()) {
        for (const PageRef &u : unreadable_)
            if (u.block == block && u.page == pg)
                return PageState::Uncorrectable;
        return PageState::Ok;
    }
    // Erased: few enough zero bits in every sector (its 512 main bytes and its
    // 16-byte spare group) to be an erased page with some flipped bits.
    for (uint32_t s = 0; s < kMainBytes / 512; s++) {
        int zeros = 0;
        for (uint32_t i = 0; i < 512; i++)
            zeros += 8 - __builtin_popcount(p[512 * s + i]);
        for (uint32_t i = 0; i < 16; i++)
            zeros += 8 - __builtin_popcount(p[kMainBytes + 16 * s + i]);
        if (zeros > kEccBits)
            return PageState::Uncorrectable;
    }
    std::memset(main, 0xFF, kMainBytes);
    std::memset(spare, 0xFF, kSpareBytes);
    return PageState::Erased;
}

int Checker::marksClass(uint32_t block) const
{
    for (uint32_t pg = 0; pg < 4; pg++)
        if (page(block, pg)[kMainBytes] != 0xFF)
            return pg < 2 ? kFactoryBad : kLateBad;
    return kGood;
}

int Checker::walkClass(uint32_t block) const
{
    if (!haveTable_)
        return marks_[block];
    int e = (table_[block / 4] >> (2 * (block % 4))) & 3;
    return e == 0 ? kGood : e == 3 ? kFactoryBad : kLateBad;
}

bool Checker::loadCopy(int block, const char *name, const uint8_t *pattern, uint8_t *table)
{
    uint8_t main[kMainBytes], spare[kSpareBytes];
    PageState st = readPage((uint32_t)block, 0, main, spare);
    if (st != PageState::Ok) {
        finding(fmt("bad-block table: %s copy in block %d: page 0 %s", name, block,
                    st == PageState::Erased ? "is erased" : "uncorrectable"));
        return false;
    }
    if (std::memcmp(spare + 1, pattern, 4) != 0)
        finding(fmt("bad-block table: %s copy in block %d: pattern not intact after correction", name, block));
    for (uint32_t i = kBbtBytes; i < kMainBytes; i++)
        if (main[i] != 0xFF) {
            finding(fmt("bad-block table: %s copy in block %d: byte %u past the table is 0x%02X, not 0xFF", name,
                        block, i, main[i]));
            break;
        }
    for (uint32_t i = 0; i < kBbtBytes; i++)
        table[i] = (uint8_t)~main[i];
    return true;
}

void Checker::checkBbt()
{
    for (uint32_t b = 0; b < kBlocks; b++)
        marks_[b] = marksClass(b);

    uint32_t start = 0;
    for (uint32_t b = kBlocks - 1; b >= 1; b--)
        if (marks_[b] == kGood) {
            start = b;
            break;
        }
    int mainBlk = -1, mirrBlk = -1;
    uint32_t lowest = start + 1 >= kBbtSearchBlocks ? start + 1 - kBbtSearchBlocks : 0;
    for (uint32_t k = 0; k < kBbtSearchBlocks && k <= start; k++) {
        const uint8_t *spare = page(start - k, 0) + kMainBytes;
        if (mainBlk < 0 && std::memcmp(spare + 1, kMainPattern, 4) == 0)
            mainBlk = (int)(start - k);
        if (mirrBlk < 0 && std::memcmp(spare + 1, kMirrorPattern, 4) == 0)
            mirrBlk = (int)(start - k);
    }
    rep_.mainCopyBlock = mainBlk;
    rep_.mirrorCopyBlock = mirrBlk;

    uint8_t mainTab[kBbtBytes], mirrTab[kBbtBytes];
    bool mainOk = false, mirrOk = false;
    if (mainBlk < 0)
        finding(fmt("bad-block table: main copy missing (no \"Bbt2\" in blocks %u-%u)", lowest, start));
    else
        mainOk = loadCopy(mainBlk, "main", kMainPattern, mainTab);
    if (mirrBlk < 0)
        finding(fmt("bad-block table: mirror copy missing (no \"3tbB\" in blocks %u-%u)", lowest, start));
    else
        mirrOk = loadCopy(mirrBlk, "mirror", kMirrorPattern, mirrTab);

    if (mainOk && mirrOk) {
        size_t n = 0;
        for (uint32_t b = 0; b < kBlocks; b++) {
            int a = (mainTab[b / 4] >> (2 * (b % 4))) & 3, m = (mirrTab[b / 4] >> (2 * (b % 4))) & 3;
            if (a != m && ++n <= kMaxListed)
                finding(fmt("bad-block table: copies disagree on block %u: main entry %d, mirror entry %d", b, a, m));
        }
        if (n > kMaxListed)
            finding(fmt("bad-block table: copies disagree on %zu blocks in all", n));
    }

    const char *src = mainOk ? "main copy" : mirrOk ? "mirror copy" : nullptr;
    if (src) {
        std::memcpy(table_, mainOk ? mainTab : mirrTab, kBbtBytes);
        haveTable_ = true;
        size_t n = 0;
        for (uint32_t b = 0; b < kBlocks; b++) {
            int t = walkClass(b);
            if (t != marks_[b] && ++n <= kMaxListed)
                finding(fmt("bad-block table: block %u is %s in the %s but %s by its marks", b, className(t), src,
                            className(marks_[b])));
        }
        if (n > kMaxListed)
            finding(fmt("bad-block table: %zu blocks in all disagree with their marks", n));
    }

    uint32_t factory = 0, late = 0;
    for (uint32_t b = 0; b < kBlocks; b++) {
        int c = walkClass(b);
        factory += c == kFactoryBad;
        late += c == kLateBad;
    }
    std::string where = (mainBlk >= 0 ? fmt("main copy in block %d", mainBlk) : std::string("no main copy")) +
                        ", " + (mirrBlk >= 0 ? fmt("mirror copy in block %d", mirrBlk) : std::string("no mirror copy"));
    line(fmt("bad-block table: %s; %s: %u factory bad, %u late-developed bad", where.c_str(),
             src ? src : "from the marks", factory, late));
}

void Checker::checkTables()
{
    firmwarePlan(plan_);
    for (int i = 0; i < kNumFwPartitions; i++) {
        ranges_[i] = plan_[i];
        haveRange_[i] = true;
    }
    std::memset(ptb_, 0xFF, sizeof ptb_);

    // A payload without images leaves nothing to record: no table, wherever
    // it would have gone, is then no inconsistency.
    bool noImages = exp_.images.empty() && !exp_.hasDtb;
    const Range &pr = plan_[kTablePartition];
    int blk = tableBlock();
    if (blk < 0) {
        if (!noImages)
            finding(fmt("partition table: no good block in %s", blockSpan(pr.start, pr.start + pr.count - 1).c_str()));
        line("partition table: none; meta record: none");
        return;
    }

    PageState st[3];
    uint8_t meta[kMetaBytes];
    readTablePages((uint32_t)blk, meta, st);
    std::string tableState = checkPartitionTable(blk, st, noImages), metaState;
    if (checkMetaRecord(blk, st[2], meta, noImages, metaState))
        takeMetaRanges(meta);
    line("partition table: " + tableState + "; meta record: " + metaState);
}

int Checker::tableBlock() const
{
    const Range &pr = plan_[kTablePartition];
    for (uint32_t b = pr.start; b < pr.start + pr.count; b++)
        if (walkClass(b) == kGood)
            return (int)b;
    return -1;
}

void Checker::readTablePages(uint32_t blk, uint8_t *meta, PageState st[3])
{
    uint8_t spare[kSpareBytes];
    for (uint32_t pg = 0; pg < 3; pg++) {
        st[pg] = readPage(blk, pg, pg < 2 ? ptb_ + kMainBytes * pg : meta, spare);
        if (st[pg] == PageState::Uncorrectable)
            finding(fmt("%s: block %u page %u uncorrectable", pg < 2 ? "partition table" : "meta record", blk, pg));
    }
}

std::string Checker::checkPartitionTable(int blk, const PageState st[3], bool noImages)
{
    if (st[0] == PageState::Uncorrectable || st[1] == PageState::Uncorrectable)
        return "unreadable";
    if (st[0] == PageState::Erased && st[1] == PageState::Erased) {
        if (!noImages)
            finding(fmt("partition table: none in block %d (pages 0 and 1 erased)", blk));
        return "none";
    }
    tablePresent_ = true;
    for (int i = 0; i < kNumFwPartitions; i++) {
        uint32_t m = le32(ptb_ + 28 * i + 24);
        if (m != kTableMagic)
            finding(fmt("partition table: entry %d has magic 0x%08X, not 0x%08X", i, m, kTableMagic));
    }
    if (le32(ptb_ + 1524) != kTableMagic)
        finding(fmt("partition table: parameter block has magic 0x%08X, not 0x%08X", le32(ptb_ + 1524), kTableMagic));
    return fmt("block %d", blk);
}

bool Checker::checkMetaRecord(int blk, PageState st, const uint8_t *meta, bool noImages, std::string &state)
{
    if (st == PageState::Erased) {
        if (!noImages)
            finding(fmt("meta record: none in block %d (page 2 erased)", blk));
        state = "none";
        return false;
    }
    if (st == PageState::Uncorrectable) {
        state = "unreadable";
        return false;
    }
    uint32_t magic = le32(meta + 600), stored = le32(meta + kMetaCrcOffset);
    uint8_t copy[kMetaCrcCover];
    std::memcpy(copy, meta, kMetaCrcCover);
    std::memset(copy + kMetaCrcOffset, 0, 4);
    uint32_t crc = crc32Of(copy, kMetaCrcCover);
    if (magic != kMetaMagic) {
        finding(fmt("meta record: magic 0x%08X, not 0x%08X", magic, kMetaMagic));
        state = "bad magic";
        return false;
    }
    if (crc != stored) {
        finding(fmt("meta record: CRC 0x%08X stored, 0x%08X computed", stored, crc));
        state = "bad CRC";
        return false;
    }
    state = fmt("block %d page 2, CRC correct", blk);
    return true;
}

void Checker::takeMetaRanges(const uint8_t *meta)
{
    for (int i = 0; i < kNumPartitions; i++) {
        Range r{le32(meta + 40 * i), le32(meta + 40 * i + 4)};
        if (i < kNumFwPartitions && (r.start != plan_[i].start || r.count != plan_[i].count))
            finding(fmt("meta record: %s range is [%u, +%u), the plan gives [%u, +%u)", partName(i).c_str(), r.start,
                        r.count, plan_[i].start, plan_[i].count));
        if (r.count != 0 && (r.start >= kBlocks || r.count > kBlocks - r.start)) {
            finding(fmt("meta record: %s range [%u, +%u) reaches past the device", partName(i).c_str(), r.start,
                        r.count));
            r.start = std::min(r.start, kBlocks);
            r.count = kBlocks - r.start;
        }
        ranges_[i] = r;
        haveRange_[i] = true;
    }
}

Checker::Walk Checker::walk(Range r, uint32_t imgLen, const std::vector<uint8_t> *expect) const
{
    Walk w;
    w.wanted = imgLen == 0 ? 1 : (imgLen + kMainBytes - 1) / kMainBytes;
    w.bytes.reserve(imgLen);
    uint8_t main[kMainBytes], spare[kSpareBytes];
    for (uint32_t b = r.start; b < r.start + r.count && w.found < w.wanted; b++) {
        if (walkClass(b) != kGood)
            continue;
        if (!w.any)
            w.firstBlock = b;
        w.any = true;
        w.lastBlock = b;
        for (uint32_t pg = 0; pg < kPagesPerBlock && w.found < w.wanted; pg++) {
            PageState st = readPage(b, pg, main, spare);
            uint32_t off = w.found * kMainBytes;
            uint32_t n = imgLen > off ? std::min(kMainBytes, imgLen - off) : 0;
            w.bytes.insert(w.bytes.end(), main, main + n);
            w.found++;
            std::string problem;
            uint32_t diffAt = off;
            if (st == PageState::Uncorrectable)
                problem = "uncorrectable";
            else if (st == PageState::Erased)
                problem = "erased";
            else if (expect) {
                for (uint32_t i = 0; i < n; i++) {
                    uint8_t want = off + i < expect->size() ? (*expect)[off + i] : 0;
                    if (main[i] != want) {
                        diffAt = off + i;
                        problem = fmt("byte 0x%02X, image has 0x%02X", main[i], want);
                        break;
                    }
                }
            }
            if (!problem.empty()) {
                if (w.badPages++ == 0) {
                    w.firstDiff = diffAt;
                    w.diffKnown = true;
                    w.firstProblem = fmt("block %u page %u: %s", b, pg, problem.c_str());
                }
            }
        }
    }
    return w;
}

void Checker::reportData(int id, const char *what, Range r, const Walk &w, bool &ok)
{
    std::string name = partName(id);
    if (w.found < w.wanted) {
        ok = false;
        finding(fmt("%s: %s runs past its range %s: %u of %u pages found", name.c_str(), what,
                    r.count ? blockSpan(r.start, r.start + r.count - 1).c_str() : "(empty)", w.found, w.wanted));
    }
    if (w.badPages) {
        ok = false;
        finding(fmt("%s: %s differs: %u of %u pages, first at image offset 0x%08X (%s)", name.c_str(), what,
                    w.badPages, w.wanted, w.firstDiff, w.firstProblem.c_str()));
    }
}

void Checker::checkPartition(int id)
{
    PartReport &pr = rep_.parts[id];
    std::string name = partName(id);
    if (id == kTablePartition) {
        pr.state = PartState::TableBlock;
        pr.line = name + ": holds the partition table and meta record";
        return;
    }
    const Image *img = nullptr;
    for (const Image &i : exp_.images)
        if (i.partition == id)
            img = &i;

    const uint8_t *e = ptb_ + 28 * id;
    uint32_t w[7];
    for (int k = 0; k < 7; k++)
        w[k] = le32(e + 4 * k);
    bool recorded = tablePresent_ && w[6] == kTableMagic && (w[0] | w[1] | w[2] | w[3] | w[4] | w[5]) != 0;
    if (!recorded) {
        pr.state = PartState::NotRecorded;
        pr.line = name + ": not recorded" + (img ? " (an image was given)" : "");
        return;
    }
    if (!img) {
        pr.state = PartState::NotExpected;
        pr.line = name + ": recorded, but no image was given for it";
        finding(fmt("%s: recorded (length %u, CRC 0x%08X) but no image was given for it", name.c_str(), w[3], w[0]));
        return;
    }

    bool ok = true;
    static const char *const fields[6] = {"Crc32", "VerNum", "VerDate", "ImgLen", "MemAddr", "Flag"};
    const uint32_t want[6] = {img->crc32, img->verNum, img->verDate, img->imgLen, img->memAddr, img->flag};
    std::string diffs;
    for (int k = 0; k < 6; k++)
        if (w[k] != want[k])
            diffs += fmt("%s%s 0x%08X (image 0x%08X)", diffs.empty() ? "" : ", ", fields[k], w[k], want[k]);
    bool headerSame = diffs.empty();
    if (!headerSame) {
        ok = false;
        finding(fmt("%s: entry differs from the image header: %s", name.c_str(), diffs.c_str()));
    }

    Range r = haveRange_[id] ? ranges_[id] : Range{};
    bool dtb = false;
    if (id == kLinuxPartition && exp_.hasDtb && exp_.dtb.data.size() >= 24 && be32(exp_.dtb.data.data()) == 0xD00DFEEDu &&
        be32(exp_.dtb.data.data() + 20) > 16 && r.count > 0) {
        dtb = true;
        r.count--;
    }
    // The entry's own length governs what is read; with an entry that matches
    // the image the data is compared byte for byte, otherwise only against
    // the entry's CRC.
    Walk wk = walk(r, w[3], headerSame ? &img->data : nullptr);
    reportData(id, "data", r, wk, ok);
    if (!headerSame && wk.found == wk.wanted && !wk.badPages) {
        uint32_t crc = crc32Of(wk.bytes.data(), wk.bytes.size());
        if (crc != w[0]) {
            ok = false;
            finding(fmt("%s: data on flash has CRC 0x%08X, its entry 0x%08X", name.c_str(), crc, w[0]));
        }
    }
    std::string where = wk.any ? ", " + blockSpan(wk.firstBlock, wk.lastBlock) : std::string();
    if (dtb) {
        Range dr{r.start + r.count, 1};
        Walk dw = walk(dr, exp_.dtb.imgLen, &exp_.dtb.data);
        reportData(id, "device tree", dr, dw, ok);
        where += fmt("; device tree in block %u", dr.start);
    }
    pr.state = ok ? PartState::Intact : PartState::Differs;
    pr.line = name + ": recorded, " + (ok ? "data intact" : "differs") +
              fmt(" (%u bytes, %u pages%s)", w[3], wk.wanted, where.c_str());
}

void Checker::run()
{
    checkBbt();
    checkTables();
    for (int id = 0; id < kNumPartitions; id++) {
        checkPartition(id);
        line(rep_.parts[id].line);
    }
}

} // namespace

void firmwarePlan(Range out[kNumFwPartitions])
{
    uint32_t next = 0;
    for (int i = 0; i < kNumFwPartitions; i++) {
        uint32_t n = (kFwPartitionBytes[i] + kBlockBytes - 1) / kBlockBytes;
        out[i] = Range{n ? next : 0, n};
        next += n;
    }
}

Report check(const uint8_t *flash, const Expected &expected, const std::vector<PageRef> &unreadable)
{
    Report r;
    Checker c(flash, expected, unreadable, r);
    c.run();
    return r;
}

} // namespace fwcheck
