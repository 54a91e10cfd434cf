#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FwPayload.h"
#include "ReferenceRecord.h"
#include "TempDir.h"

using namespace fwpack;

namespace {

uint32_t word(const Payload &p, uint32_t off)
{
    uint32_t v;
    std::memcpy(&v, p.bytes.data() + off, 4);
    return v;
}

ImageSpec image(Slot slot, uint32_t len, uint64_t seed = 7)
{
    ImageSpec s;
    s.slot = slot;
    s.entry = kSlotNames[slot];
    s.data = syntheticData(len, seed);
    s.verNum = 0x01000000u;
    s.verDate = 0x07E40516u;
    return s;
}

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(FwPack, BlobLengthHoldsDataAndAtLeastOneZeroByteInWholeUnits)
{
    struct Case { uint32_t len; uint32_t blob; };
    const Case cases[] = {{0, 256 + 2048}, {1, 256 + 2048}, {2047, 256 + 2048}, {2048, 256 + 4096}, {2049, 256 + 4096}};
    for (const Case &c : cases) {
        Payload p;
        std::string err;
        ASSERT_TRUE(buildPayload({image(BLD, c.len)}, p, err)) << err;
        EXPECT_EQ(p.slots[BLD].end - p.slots[BLD].begin, c.blob) << c.len;
        for (uint32_t i = 256 + c.len; i < p.slots[BLD].end; ++i)
            ASSERT_EQ(p.bytes[i], 0) << "fill byte " << i << " of a blob with " << c.len << " data bytes";
    }
}

TEST(FwPack, BlobsFollowTheSlotOrderAtUnitBoundariesWithZeroGaps)
{
    // Given out of order: the layout order is BST, BLD, PBA, SYS, DSP, ROM, LNX, DTB, RFS.
    std::vector<ImageSpec> in = {image(ROM, 100, 1), image(BST, 2048, 2), image(DSP, 5000, 3), image(SYS, 3, 4)};
    Payload p;
    std::string err;
    ASSERT_TRUE(buildPayload(in, p, err)) << err;
    const Slot order[] = {BST, SYS, DSP, ROM};
    uint32_t prevEnd = 0;
    for (Slot s : order) {
        ASSERT_TRUE(p.slots[s].present);
        EXPECT_EQ(p.slots[s].begin % 2048, 0u);
        EXPECT_EQ(p.slots[s].begin, (prevEnd + 2047) / 2048 * 2048) << kSlotNames[s] << " starts at the first boundary";
        for (uint32_t i = prevEnd; i < p.slots[s].begin; ++i)
            ASSERT_EQ(p.bytes[i], 0);
        prevEnd = p.slots[s].end;
    }
    EXPECT_EQ(p.bytes.size(), prevEnd);
    for (Slot s : {BLD, PBA, LNX, DTB, RFS})
        EXPECT_FALSE(p.slots[s].present);
}

TEST(FwPack, HeaderCarriesTheImageWordsAndOverridesReplaceThem)
{
    ImageSpec a = image(PBA, 3000, 11);
    a.memAddr = 0xA0001000u;
    a.flag = 0x1234u;
    ImageSpec b = image(SYS, 10, 12);
    b.magic = 0x11111111u;
    b.crc32 = 0xDEADBEEFu;
    b.imgLen = 99999u;
    Payload p;
    std::string err;
    ASSERT_TRUE(buildPayload({a, b}, p, err)) << err;

    uint32_t h = p.slots[PBA].begin;
    EXPECT_EQ(word(p, h + 0), (uint32_t)crc32(0, a.data.data(), (uInt)a.data.size()));
    EXPECT_EQ(word(p, h + 4), 0x01000000u);
    EXPECT_EQ(word(p, h + 8), 0x07E40516u);
    EXPECT_EQ(word(p, h + 12), 3000u);
    EXPECT_EQ(word(p, h + 16), 0xA0001000u);
    EXPECT_EQ(word(p, h + 20), 0x1234u);
    EXPECT_EQ(word(p, h + 24), 0xA324EB90u);
    for (uint32_t i = 28; i < 256; ++i)
        ASSERT_EQ(p.bytes[h + i], 0) << "reserved header byte " << i;
    EXPECT_EQ(std::memcmp(p.bytes.data() + h + 256, a.data.data(), a.data.size()), 0);

    h = p.slots[SYS].begin;
    EXPECT_EQ(word(p, h + 0), 0xDEADBEEFu);
    EXPECT_EQ(word(p, h + 12), 99999u);
    EXPECT_EQ(word(p, h + 24), 0x11111111u);
    EXPECT_EQ(p.slots[SYS].end - h, 256u + 2048u) << "the blob follows the real data, not the overridden length";
}

TEST(FwPack, SyntheticDataIsDeterministicPerSeed)
{
    EXPECT_EQ(syntheticData(1001, 5), syntheticData(1001, 5));
    EXPECT_NE(syntheticData(1001, 5), syntheticData(1001, 6));
    std::vector<uint8_t> longer = syntheticData(2000, 5);
    EXPECT_TRUE(std::equal(longer.begin(), longer.begin() + 1001, syntheticData(1001, 5).begin()));
}

TEST(FwPack, ReferenceManifestGivesTheBuildsImageSet)
{
    std::vector<ImageSpec> images;
    std::vector<std::string> deps;
    std::string err;
    ASSERT_TRUE(parseManifest(ZELV_SOURCE_DIR "/payload/reference.json", images, deps, err)) << err;
    Payload p;
    ASSERT_TRUE(buildPayload(images, p, err)) << err;
    // Each image's length in the reference job's record (the low 24 bits of
    // its partition's word) is its blob's.
    struct Want { Slot slot; int partition; };
    const Want want[] = {{BST, ZELV_PARTITION_BOOTSTRAP},         {BLD, ZELV_PARTITION_BOOTLOADER},
                         {PBA, ZELV_PARTITION_SD_FIRMWARE_UPDATE}, {SYS, ZELV_PARTITION_SYS_SOFTWARE},
                         {DSP, ZELV_PARTITION_DSP_uCODE},         {ROM, ZELV_PARTITION_SYS_ROM_DATA}};
    for (const Want &w : want) {
        const uint32_t low24 = zelvtest::kReferenceRecord.Flag[w.partition] & 0xFFFFFFu;
        ASSERT_TRUE(p.slots[w.slot].present) << kSlotNames[w.slot];
        ASSERT_NE(low24, 0u) << kSlotNames[w.slot];
        EXPECT_EQ((p.slots[w.slot].end - p.slots[w.slot].begin) & 0xFFFFFFu, low24) << kSlotNames[w.slot];
        EXPECT_EQ(word(p, p.slots[w.slot].begin + 4), 0x01000000u) << "version 1.0.0";
        EXPECT_EQ(word(p, p.slots[w.slot].begin + 8), 0x07E40516u) << "date 2020/5/22";
    }
    EXPECT_EQ(word(p, p.slots[BST].begin + 12), 2048u) << "the bootstrap is exactly its 2048-byte limit";
    for (Slot s : {LNX, DTB, RFS})
        EXPECT_FALSE(p.slots[s].present);
}

TEST(FwPack, ManifestFieldsAndNumberForms)
{
    zelvtest::TempDir tmp("fwpack");
    const std::string &dir = tmp.path();
    writeFile(dir + "/d.bin", std::string("\x01\x02\x03", 3));
    writeFile(dir + "/m.json", R"({"images": [
        {"name": "DTB", "data": "d.bin", "version": "255.255.65535", "date": "65535/12/31",
         "mem_addr": "0xA0000000", "flag": 15, "magic": "0x0", "crc32": 4294967295, "img_len": "0x10"},
        {"name": "LNX", "data": {"synthetic": {"length": 0, "seed": 0}}, "version": "0.0.0", "date": "0/0/0"}]})");
    std::vector<ImageSpec> images;
    std::vector<std::string> deps;
    std::string err;
    ASSERT_TRUE(parseManifest(dir + "/m.json", images, deps, err)) << err;
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].slot, DTB);
    EXPECT_EQ(images[0].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(images[0].verNum, 0xFFFFFFFFu);
    EXPECT_EQ(images[0].verDate, 0xFFFF0C1Fu);
    EXPECT_EQ(images[0].memAddr, 0xA0000000u);
    EXPECT_EQ(images[0].flag, 15u);
    EXPECT_EQ(images[0].magic, 0u);
    EXPECT_EQ(images[0].crc32, 0xFFFFFFFFu);
    EXPECT_EQ(images[0].imgLen, 16u);
    EXPECT_EQ(images[1].verNum, 0u);
    EXPECT_EQ(images[1].verDate, 0u);
    EXPECT_FALSE(images[1].magic.has_value());
    ASSERT_EQ(deps.size(), 1u);
    EXPECT_EQ(deps[0], dir + "/d.bin");
}

TEST(FwPack, BadManifestsAreRejectedWithALineNamingTheEntry)
{
    zelvtest::TempDir tmp("fwpack");
    const std::string &dir = tmp.path();
    writeFile(dir + "/d.bin", "x");
    const std::string v = R"("version": "1.0.0", "date": "2020/5/22")";
    struct Case { const char *what; std::string text; std::string want; };
    const Case cases[] = {
        {"syntax", R"({"images": [)", "JSON syntax error"},
        {"not an object", R"([1, 2])", "must be an object"},
        {"unknown name", R"({"images": [{"name": "BOOT", "data": "d.bin", )" + v + "}]}", "images[0]: unknown image name \"BOOT\""},
        {"name twice", R"({"images": [{"name": "PBA", "data": "d.bin", )" + v + R"(}, {"name": "PBA", "data": "d.bin", )" + v + "}]}",
         "images[1] (PBA): image PBA is given twice"},
        {"version 2 fields", R"({"images": [{"name": "BLD", "data": "d.bin", "version": "1.0", "date": "2020/5/22"}]})", "images[0] (BLD): version \"1.0\""},
        {"version 4 fields", R"({"images": [{"name": "BLD", "data": "d.bin", "version": "1.0.0.0", "date": "2020/5/22"}]})", "version \"1.0.0.0\""},
        {"version major 256", R"({"images": [{"name": "BLD", "data": "d.bin", "version": "256.0.0", "date": "2020/5/22"}]})", "version \"256.0.0\""},
        {"version text", R"({"images": [{"name": "BLD", "data": "d.bin", "version": "v1.0.0", "date": "2020/5/22"}]})", "version \"v1.0.0\""},
        {"version number", R"({"images": [{"name": "BLD", "data": "d.bin", "version": 1, "date": "2020/5/22"}]})", "version must be a text"},
        {"date month 13", R"({"images": [{"name": "BLD", "data": "d.bin", "version": "1.0.0", "date": "2020/13/1"}]})", "date \"2020/13/1\""},
        {"date day 32", R"({"images": [{"name": "BLD", "data": "d.bin", "version": "1.0.0", "date": "2020/5/32"}]})", "date \"2020/5/32\""},
        {"date dashes", R"({"images": [{"name": "BLD", "data": "d.bin", "version": "1.0.0", "date": "2020-5-22"}]})", "date \"2020-5-22\""},
        {"missing data file", R"({"images": [{"name": "ROM", "data": "none.bin", )" + v + "}]}", "images[0] (ROM): data file \"none.bin\" cannot be read"},
        {"length over 32 bits", R"({"images": [{"name": "DSP", "data": {"synthetic": {"length": 4294967296, "seed": 1}}, )" + v + "}]}",
         "images[0] (DSP): length 4294967296 does not fit 32 bits"},
        {"negative length", R"({"images": [{"name": "DSP", "data": {"synthetic": {"length": -1, "seed": 1}}, )" + v + "}]}", "length is negative"},
        {"img_len over 32 bits", R"({"images": [{"name": "SYS", "data": "d.bin", "img_len": "0x100000000", )" + v + "}]}", "img_len"},
        {"mem_addr not hex", R"({"images": [{"name": "SYS", "data": "d.bin", "mem_addr": "0xA000G000", )" + v + "}]}", "mem_addr \"0xA000G000\" is not a number"},
        {"unknown field", R"({"images": [{"name": "SYS", "data": "d.bin", "img_length": 3, )" + v + "}]}", "images[0] (SYS): unknown field \"img_length\""},
        {"no date", R"({"images": [{"name": "SYS", "data": "d.bin", "version": "1.0.0"}]})", "images[0] (SYS): has no \"date\""},
        {"bad data", R"({"images": [{"name": "SYS", "data": {"random": 5}, )" + v + "}]}", "images[0] (SYS): \"data\" must be"},
        // Refused, not an abort of the packer: a number no JSON number type
        // holds, and data longer than a 32-bit process can hold.
        {"number overflow", R"({"images": [{"name": "SYS", "data": "d.bin", "flag": 1e999, )" + v + "}]}", "number overflow"},
        {"data beyond memory", R"({"images": [{"name": "DSP", "data": {"synthetic": {"length": 4294967295, "seed": 1}}, )" + v + "}]}",
         "images[0] (DSP): the image data does not fit in memory"},
        // A name given twice is found as the parser reads it (escapes
        // decoded), at its opening quote; the first byte is byte 1.
        {"name twice in an image", R"({"images": [{"name": "BST", "name": "BLD", "data": "d.bin", )" + v + "}]}",
         "bad.json: JSON syntax error at byte 29: \"name\" is given twice in one object"},
        {"name twice, once escaped", R"({"images": [], "\u0069mages": []})",
         "bad.json: JSON syntax error at byte 16: \"images\" is given twice in one object"},
        {"name with a quote twice", R"({"images": [], "x\"y": 1, "x\"y": 2})",
         "bad.json: JSON syntax error at byte 27: \"x\\\"y\" is given twice in one object"},
        {"NUL after the value", std::string(R"({"images": []})") + '\0' + "{}", "bad.json: JSON syntax error at byte 15: a NUL byte after the JSON value"},
        {"NUL in a data file name", R"({"images": [{"name": "SYS", "data": "d.bin\u0000x", )" + v + "}]}",
         "images[0] (SYS): data file \"d.bin\\000x\": no file name holds a NUL byte"},
        {"device tree without a kernel", R"({"images": [{"name": "DTB", "data": "d.bin", )" + v + R"(}, {"name": "RFS", "data": "d.bin", )" + v + "}]}",
         "images[0] (DTB): a device tree needs a Linux kernel image (LNX)"},
    };
    for (const Case &c : cases) {
        writeFile(dir + "/bad.json", c.text);
        std::vector<ImageSpec> images;
        std::vector<std::string> deps;
        std::string err;
        EXPECT_FALSE(parseManifest(dir + "/bad.json", images, deps, err)) << c.what;
        EXPECT_NE(err.find(c.want), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(err.find('\n'), std::string::npos) << c.what << ": one line";
    }
}

TEST(FwPack, PayloadFileRoundTripsAndDamageIsDetected)
{
    Payload p;
    std::string err;
    ASSERT_TRUE(buildPayload({image(BST, 10), image(RFS, 5000)}, p, err)) << err;
    zelvtest::TempDir tmp("fwpack");
    const std::string &dir = tmp.path();
    ASSERT_TRUE(writePayloadFile(dir + "/p.fwp", p, err)) << err;
    Payload q;
    ASSERT_TRUE(readPayloadFile(dir + "/p.fwp", q, err)) << err;
    EXPECT_EQ(q.bytes, p.bytes);
    for (int i = 0; i < NUM_SLOTS; ++i) {
        EXPECT_EQ(q.slots[i].present, p.slots[i].present);
        EXPECT_EQ(q.slots[i].begin, p.slots[i].begin);
        EXPECT_EQ(q.slots[i].end, p.slots[i].end);
    }

    // Cut short, and a blob that reaches past the payload.
    std::ifstream in(dir + "/p.fwp", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writeFile(dir + "/short.fwp", bytes.substr(0, bytes.size() - 1));
    EXPECT_FALSE(readPayloadFile(dir + "/short.fwp", q, err));
    std::string bad = bytes;
    uint32_t hugeEnd = 0x7FFFFFFFu;
    std::memcpy(&bad[24 + 16 * RFS + 12], &hugeEnd, 4);
    writeFile(dir + "/bad.fwp", bad);
    EXPECT_FALSE(readPayloadFile(dir + "/bad.fwp", q, err));
    EXPECT_NE(err.find("RFS"), std::string::npos) << err;
    writeFile(dir + "/text.fwp", "not a payload");
    EXPECT_FALSE(readPayloadFile(dir + "/text.fwp", q, err));
}

TEST(FwPack, AssemblyGivesZeroWordsForAbsentImages)
{
    Payload p;
    std::string err;
    ASSERT_TRUE(buildPayload({image(BLD, 10), image(DSP, 20)}, p, err)) << err;
    const std::string s = assemblySource(p, "/x/p.fwp");
    EXPECT_NE(s.find("begin_bld_image:\n    .word __BEGIN_BLD_IMAGE__\n"), std::string::npos);
    EXPECT_NE(s.find("end_dsp_image:\n    .word __END_DSP_IMAGE__\n"), std::string::npos);
    EXPECT_NE(s.find("begin_bst_image:\n    .word 0\n"), std::string::npos);
    EXPECT_NE(s.find("end_rfs_image:\n    .word 0\n"), std::string::npos);
    EXPECT_EQ(s.find("__BEGIN_BST_IMAGE__"), std::string::npos) << "no symbol for an absent image";
    // The words come in the link order bst, bld, pba, sys, rom, dsp, lnx, dtb, rfs, begin words first.
    const char *order[] = {"begin_bst_image:", "begin_bld_image:", "begin_pba_image:", "begin_sys_image:", "begin_rom_image:",
                           "begin_dsp_image:", "begin_lnx_image:", "begin_dtb_image:", "begin_rfs_image:", "end_bst_image:",
                           "end_bld_image:", "end_pba_image:", "end_sys_image:", "end_rom_image:", "end_dsp_image:",
                           "end_lnx_image:", "end_dtb_image:", "end_rfs_image:"};
    size_t at = 0;
    for (const char *w : order) {
        size_t next = s.find(w, at);
        ASSERT_NE(next, std::string::npos) << w << " after the previous word";
        at = next;
    }
}
