// Independent check of a programmed flash: reads the flash the way a later
// boot would and compares it with the images the utility was given.
//
// The check shares only the BCH code of the SoC model (sim/Bch.h) and the
// integer types with the rest of the project. Every on-flash record (bad-block
// table copies, partition table, meta record), the partition plan, the erased
// page rule and the CRC-32 (zlib's) are its own, written from the description
// of the formats, so that a fault in the firmware's reading or writing of a
// record cannot hide in the check as well.
//
// Flash file: the raw page layout of a NAND dump, 1024 blocks of 64 pages, each
// page 2048 main bytes followed by 64 spare bytes (138 412 032 bytes).
#ifndef TOOLS_FWCHECK_FWCHECK_H
#define TOOLS_FWCHECK_FWCHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fwcheck {

constexpr uint32_t kBlocks = 1024;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kPageBytes = kMainBytes + kSpareBytes;
constexpr size_t kFlashBytes = (size_t)kBlocks * kPagesPerBlock * kPageBytes;
static_assert(kFlashBytes == 138412032u, "flash file size");

constexpr int kNumPartitions = 15;       // partition ids 0 to 14
constexpr int kNumFwPartitions = 10;     // ids 0 to 9, planned from block 0 up
constexpr int kTablePartition = 1;       // holds the partition table and meta record
constexpr int kLinuxPartition = 7;       // carries the device tree in its last block

extern const char *const kPartitionNames[kNumPartitions];

// One image the flash should hold: the header words of its image header and
// its data bytes (ImgLen of them, the bytes behind the 256-byte header).
struct Image {
    int partition = -1;          // 0, 2 to 8
    uint32_t crc32 = 0, verNum = 0, verDate = 0, imgLen = 0, memAddr = 0, flag = 0, magic = 0;
    std::vector<uint8_t> data;   // the bytes behind the header, at least imgLen of them
                                 // when the blob holds them (the blob's zero fill included)
};

struct Expected {
    std::vector<Image> images;   // at most one per partition
    bool hasDtb = false;         // a device tree image was given
    Image dtb;                   // its header words and tree bytes (partition unused)
};

// Per-partition verdict.
enum class PartState {
    NotRecorded,     // no entry in the partition table (nothing claimed)
    Intact,          // recorded, entry and data agree with the image given
    Differs,         // recorded, but the entry or the data on flash differ
    NotExpected,     // recorded, but no image was given for it
    TableBlock,      // partition 1: the table's own partition
};

struct PartReport {
    PartState state = PartState::NotRecorded;
    std::string line;            // one status line
};

struct Report {
    std::vector<std::string> lines;      // status lines, in order
    std::vector<std::string> findings;   // one line per inconsistency
    PartReport parts[kNumPartitions];
    // Bad-block table: where the copies are (-1: not found).
    int mainCopyBlock = -1, mirrorCopyBlock = -1;
    bool consistent() const { return findings.empty(); }
};

// A page that the chip reads wrong beyond correction every time (a read
// fault of the chip, not of what it stores): a later boot on that chip finds
// it uncorrectable whatever the file holds, unless the page is erased.
struct PageRef {
    uint32_t block = 0, page = 0;
};

// Checks a flash image of kFlashBytes bytes against the images expected, as a
// later boot reads it on a chip whose pages `unreadable` cannot be read.
Report check(const uint8_t *flash, const Expected &expected, const std::vector<PageRef> &unreadable = {});

// The firmware partition plan (ids 0 to 9): packed upward from block 0 by the
// partition sizes, with no allowance for bad blocks. Also used by the tests.
struct Range {
    uint32_t start = 0, count = 0;
};
void firmwarePlan(Range out[kNumFwPartitions]);

} // namespace fwcheck

#endif
