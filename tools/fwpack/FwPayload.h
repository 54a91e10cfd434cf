// The payload the utility carries: up to nine image blobs (256-byte image
// header, data, zero fill to whole 2048-byte units), laid out one after the
// other at 2048-byte boundaries in the order of the image slots.
//
// This library builds the layout from a manifest, writes it as a payload file
// (loaded by the host runner) and as an assembly file (linked into the target
// image's .fwdata section with the begin/end symbols and the 18 link-time
// words), and reads payload files back.
#ifndef TOOLS_FWPACK_FWPAYLOAD_H
#define TOOLS_FWPACK_FWPAYLOAD_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostio {
class OutputFile;
}

namespace fwpack {

// Image slots, in the order the blobs are laid out.
enum Slot { BST, BLD, PBA, SYS, DSP, ROM, LNX, DTB, RFS, NUM_SLOTS };
extern const char *const kSlotNames[NUM_SLOTS];   // "BST", "BLD", ...
std::optional<Slot> slotByName(const std::string &name);

constexpr uint32_t kHeaderSize = 256;
constexpr uint32_t kUnit = 2048;                // data units and blob alignment
constexpr uint32_t kImageMagic = 0xA324EB90u;

// What the board's flash holds in its pages (1024 blocks of 64 pages of 2048
// bytes): no payload can be larger. Payload files, manifests and the data
// files a manifest names are read up to this bound, and no payload file is
// written larger.
constexpr uint64_t kMaxInputBytes = 1024ull * 64 * 2048;

// Reads a whole input file of the given kind ("payload", "manifest"), up to
// kMaxInputBytes; an empty one is refused ("FILE: empty, not a payload"), and
// so is a larger one or a device that never ends ("FILE: larger than N
// bytes, not a payload"). false with the line in err.
bool readInput(const std::string &path, const char *kind, std::vector<uint8_t> &out, std::string &err);

// Blob length for a data length: the header, then whole 2048-byte units that
// hold the data and at least one byte of zero fill.
uint64_t blobLength(uint64_t dataLength);

// Deterministic pseudo-random data of a synthetic image.
std::vector<uint8_t> syntheticData(uint32_t length, uint64_t seed);

// One image as the manifest describes it, data already loaded.
struct ImageSpec {
    Slot slot = BST;
    std::string entry;              // how error messages name the manifest entry
    std::vector<uint8_t> data;
    uint32_t verNum = 0;
    uint32_t verDate = 0;
    uint32_t memAddr = 0;
    uint32_t flag = 0;
    std::optional<uint32_t> magic;  // overrides, for images that are faulty on purpose
    std::optional<uint32_t> crc32;
    std::optional<uint32_t> imgLen;
};

// Header words written for an image (overrides applied).
struct HeaderWords {
    uint32_t crc32, verNum, verDate, imgLen, memAddr, flag, magic;
};
HeaderWords headerWords(const ImageSpec &spec);

// Where one blob lies in the payload's bytes; absent images have present = false.
struct SlotPlace {
    bool present = false;
    uint32_t begin = 0;   // offset of the header
    uint32_t end = 0;     // one past the blob's last byte
};

struct Payload {
    std::vector<uint8_t> bytes;   // the .fwdata contents, from its first blob (2048-aligned)
    SlotPlace slots[NUM_SLOTS];
};

// Lays the images out. Fails (false, message in err) when a slot is given
// twice or the payload file would be larger than kMaxInputBytes.
bool buildPayload(const std::vector<ImageSpec> &images, Payload &out, std::string &err);

// Manifest: a JSON object {"images": [ {...}, ... ]}. Each entry:
//   "name":     "BST" | "BLD" | "PBA" | "SYS" | "DSP" | "ROM" | "LNX" | "DTB" | "RFS"
//   "data":     "file" (relative to the manifest) | {"synthetic": {"length": N, "seed": S}}
//   "version":  "MAJOR.MINOR.BUILD"   (0-255, 0-255, 0-65535)
//   "date":     "YEAR/MONTH/DAY"      (0-65535, 0-12, 0-31)
//   "mem_addr", "flag", "magic", "crc32", "img_len": 32-bit numbers, as JSON
//   numbers or "0x..." strings; mem_addr and flag default to 0; magic, crc32
//   and img_len, when given, replace the values the header would get.
// A member name given twice in one object, and anything but white space after
// the value, are syntax errors; a device tree (DTB) without a Linux kernel
// image (LNX) is refused, as the utility writes the tree only into the
// kernel's partition. On failure err is one line naming the manifest entry.
// Data files read are appended to deps.
bool parseManifest(const std::string &path, std::vector<ImageSpec> &images, std::vector<std::string> &deps,
                   std::string &err);
// The same for a manifest already read (text, the bytes of the file path).
bool parseManifestText(const std::string &path, const std::vector<uint8_t> &text, std::vector<ImageSpec> &images,
                       std::vector<std::string> &deps, std::string &err);

// Payload file: a 2048-byte index (see FwPayload.cpp), then the payload bytes.
constexpr uint32_t kFileIndexSize = 2048;
// Written whole or not at all (see HostFiles.h); err names the file and the reason.
bool writePayloadFile(const std::string &path, const Payload &p, std::string &err);
bool writePayloadFile(hostio::OutputFile &out, const Payload &p, std::string &err);
bool readPayloadFile(const std::string &path, Payload &p, std::string &err);
// The same for a payload file already read into p.bytes.
bool decodePayloadFile(const std::string &path, Payload &p, std::string &err);
// Whether bytes start as a payload file does.
bool looksLikePayloadFile(const std::vector<uint8_t> &bytes);

// Assembly for the target build: .fwdata with the blobs (taken from the
// payload file by .incbin), the begin/end symbols of every present image, and
// the 18 link-time words in read-only data (0 for an absent image). The
// payload file's name is written as the assembler reads a string: a quote and
// a backslash escaped, control characters in octal.
std::string assemblySource(const Payload &p, const std::string &payloadFilePath);

// The dependency file's one rule, "TARGETS : PREREQUISITES\n", each name
// written so that GNU make reads it back as it is: "$" doubled, and a blank,
// "#" or ":" (in a prerequisite also "|", in a target also "%") after a
// backslash, with each backslash right before it doubled; a first target that
// is one of make's directives gets "./" before it. A name make cannot
// read back (a newline or carriage return, ";" or "=", a wildcard, a "~" at
// the start, a blank or backslash at the end, the form ARCHIVE(MEMBER)) is
// refused: false, with err naming it and why.
bool dependencyRule(const std::vector<std::string> &targets, const std::vector<std::string> &prerequisites,
                    std::string &rule, std::string &err);

} // namespace fwpack

#endif
