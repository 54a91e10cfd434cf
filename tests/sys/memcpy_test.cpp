// Block copiers and the bounce-area copy wrappers.
#include <gtest/gtest.h>

#include <cstring>

#include "ZelvMemcpy.h"
#include "ZelvRTSL_FIO.h"

// Lengths are in bytes whatever the element type. The lowest address goes to the lowest bits, so
// bytes 11 22 33 44 become 0x44332211, and copying back must restore the original order.
TEST(Memcpy, LittleEndianCompositionOfWordsHalfwordsAndBytes)
{
    alignas(32) UINT8 bytes[32] = {0x11, 0x22, 0x33, 0x44};
    alignas(32) UINT32 words[8] = {};
    ZelvMemcpy_8to32(words, bytes, 32);
    EXPECT_EQ(words[0], 0x44332211u);
    alignas(32) UINT8 back[32] = {};
    ZelvMemcpy_32to8(words, back, 32);
    EXPECT_EQ(0, std::memcmp(back, bytes, 32));

    alignas(32) UINT16 halves[16] = {0x1111, 0x2222};
    ZelvMemcpy_16to32(words, halves, 32);
    EXPECT_EQ(words[0], 0x22221111u);
    alignas(32) UINT16 halvesBack[16] = {};
    ZelvMemcpy_32to16(words, halvesBack, 32);
    EXPECT_EQ(0, std::memcmp(halvesBack, halves, 32));
}

TEST(Memcpy, CopiersMoveWholeBlocksOnly)
{
    alignas(32) UINT32 src[16], dst[16];
    // The words run from 0x01010101 to 0x10101010, all different and none zero, so a word copied
    // too far cannot pass for the cleared dst.
    for (int i = 0; i < 16; ++i)
        src[i] = 0x01010101u * (i + 1);
    std::memset(dst, 0, sizeof dst);
    ZelvMemcpy_32to32(dst, src, 63);   // one block: the low five bits are ignored
    EXPECT_EQ(0, std::memcmp(dst, src, 32));
    EXPECT_EQ(dst[8], 0u);
    ZelvMemcpy_32to32(dst, src, 31);   // below one block: nothing
    EXPECT_EQ(dst[8], 0u);
}

// Every caller-side alignment and length the wrappers see, both directions.
TEST(Memcpy, WrappersCopyExactlyLenBytesAtAnyAlignment)
{
    // Offsets 0 to 7 give each position within a doubleword; 8 and 12 are word-aligned but off the
    // 32-byte boundary. Length 100 is three 32-byte blocks and 4 bytes more, so the tail is tested
    // too.
    const UINT32 offsets[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12};
    const UINT32 lens[] = {0, 32, 64, 100, 2048};
    alignas(32) static UINT8 bounce[4096];
    alignas(32) static UINT8 caller[4096 + 64];
    for (UINT32 off : offsets)
        for (UINT32 len : lens) {
            // The pattern repeats only after 256 bytes, because 7 is odd, so data shifted by a few
            // bytes does not match.
            for (UINT32 i = 0; i < sizeof caller; ++i)
                caller[i] = (UINT8)(i * 7 + 3);
            std::memset(bounce, 0xEE, sizeof bounce);
            ZelvRTSL_FioMemcpyToAlign(bounce, caller + off, len);
            for (UINT32 i = 0; i < len; ++i)
                ASSERT_EQ(bounce[i], caller[off + i]) << off << "/" << len << " byte " << i;
            // The byte just past the copy still holds the fill value; for length 0 this is the
            // first byte of the area.
            ASSERT_EQ(bounce[len], 0xEE) << off << "/" << len;

            for (UINT32 i = 0; i < len; ++i)
                bounce[i] = (UINT8)(i ^ 0x5A);
            std::memset(caller, 0xCC, sizeof caller);
            ZelvRTSL_FioMemcpyFromAlign(caller + off, bounce, len);
            for (UINT32 i = 0; i < len; ++i)
                ASSERT_EQ(caller[off + i], (UINT8)(i ^ 0x5A)) << off << "/" << len << " byte " << i;
            ASSERT_EQ(caller[off + len], 0xCC) << off << "/" << len;
            // At offset 0 there is no byte in front of the copy to check.
            if (off) {
                ASSERT_EQ(caller[off - 1], 0xCC);
            }
        }
}
