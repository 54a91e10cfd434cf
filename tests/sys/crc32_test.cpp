/*
 * Holds ZelvUtility_Crc32 to the CRC-32 that zlib computes: fixed strings first, then the lookup
 * table entry by entry, then random buffers.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "ZelvUtility.h"

TEST(Crc32, KnownValues)
{
    struct Case { const char *text; UINT32 crc; };
    const Case cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZelvUtility_Crc32(c.text, (UINT32)strlen(c.text)), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, SizeZeroReadsNothing)
{
    EXPECT_EQ(ZelvUtility_Crc32(nullptr, 0), 0u);
}

TEST(Crc32, TableIsTheReflectedPolynomialTable)
{
    EXPECT_EQ(_ZelvCrc32Table[1], 0x77073096u);
    EXPECT_EQ(_ZelvCrc32Table[255], 0x2D02EF8Du);
    const z_crc_t *z = get_crc_table();
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(_ZelvCrc32Table[i], (UINT32)z[i]) << i;
}

TEST(Crc32, MatchesZlibOnRandomBuffers)
{
    // The fixed seed gives the same buffers in each run, so a failure can be repeated.
    std::mt19937 rng(20200522);
    for (int n = 0; n < 200; n++) {
        std::vector<unsigned char> buf(rng() % 5000);
        for (auto &b : buf)
            b = (unsigned char)rng();
        // odd start addresses too
        size_t skip = buf.empty() ? 0 : rng() % 4 % buf.size();
        // skip stays below the buffer's size, so only an empty buffer gives length 0: with 2 bytes
        // and a draw of 7, 7 % 4 % 2 = 1 and one byte is left.
        UINT32 want = (UINT32)crc32(0L, buf.data() + skip, (uInt)(buf.size() - skip));
        ASSERT_EQ(ZelvUtility_Crc32(buf.data() + skip, (UINT32)(buf.size() - skip)), want) << "length " << buf.size() - skip;
    }
}
