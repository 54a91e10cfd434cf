/*
 * Checks the BCH encoder and decoder behind sim::Bch, then the per-sector page layout that
 * sim::BchPage builds on it. The code tests treat a codeword as one run of bits held in a Word:
 * they encode a message, flip chosen bits, decode in place, and compare both the returned count
 * and the resulting bits. Short codes are small enough to try exhaustively, while the long ones
 * use random errors from fixed seeds. The page tests pin down which spare bytes each sector owns,
 * then damage whole pages and check every sector's result against a snapshot taken before or after
 * the damage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "Bch.h"
#include "BchPages.h"

namespace {

// A codeword as one bit string: data bits (each byte MSB first), then the
// parity bits without the pad bits.
struct Word {
    std::vector<uint8_t> data, parity;
    // Parity length in bits, which can be less than 8 * parity.size(); the difference is the pad
    // at the end of the last parity byte.
    int r;
    size_t bits() const { return 8 * data.size() + (size_t)r; }
    // Bit 0 is the top bit of data[0], and parity follows straight after the data. With one data
    // byte, i = 10 becomes parity bit 2, mask 0x20 in parity[0]. Flipping the same index twice
    // restores the word, so callers that want an exact error count must pass distinct indices.
    void flip(size_t i)
    {
        if (i < 8 * data.size())
            data[i / 8] ^= (uint8_t)(0x80 >> (i % 8));
        else {
            i -= 8 * data.size();
            parity[i / 8] ^= (uint8_t)(0x80 >> (i % 8));
        }
    }
    // Compares whole parity bytes, so a change in the pad bits also makes two words unequal;
    // toBits() does not see such a change.
    bool operator==(const Word &o) const { return data == o.data && parity == o.parity; }
};

Word encoded(const sim::Bch &c, std::vector<uint8_t> data)
{
    // The message is moved into w first, so encode() has to read w.data; the parameter no longer
    // holds the message by then.
    Word w{std::move(data), std::vector<uint8_t>(c.parityBytes()), c.parityBits()};
    c.encode(w.data.data(), w.data.size(), w.parity.data());
    return w;
}

// Word <-> N-bit integer, bit N-1-i = bit i of the word (pad bits 1).
Word fromBits(const sim::Bch &c, size_t len, uint64_t v)
{
    // Starts from zero data and all-one parity and flips just the bits that differ from v. The
    // loop stops before the pad, which therefore stays 1.
    Word w{std::vector<uint8_t>(len, 0), std::vector<uint8_t>(c.parityBytes(), 0xFF), c.parityBits()};
    const size_t N = w.bits();
    for (size_t i = 0; i < 8 * len + (size_t)c.parityBits(); i++) {
        bool want = (v >> (N - 1 - i)) & 1;
        bool have = i < 8 * len ? (w.data[i / 8] >> (7 - i % 8)) & 1
                                : (w.parity[(i - 8 * len) / 8] >> (7 - (i - 8 * len) % 8)) & 1;
        if (want != have)
            w.flip(i);
    }
    return w;
}

// Inverse of fromBits() for the code bits; the pad is dropped. The word must have at most 64 bits,
// since earlier bits would be shifted out of v; the longest one passed here has 34.
uint64_t toBits(const Word &w)
{
    uint64_t v = 0;
    for (size_t i = 0; i < w.bits(); i++) {
        size_t j = i < 8 * w.data.size() ? i : i - 8 * w.data.size();
        const std::vector<uint8_t> &b = i < 8 * w.data.size() ? w.data : w.parity;
        v = (v << 1) | (uint64_t)((b[j / 8] >> (7 - j % 8)) & 1);
    }
    return v;
}

std::vector<uint8_t> randomBytes(std::mt19937 &rng, size_t n)
{
    std::vector<uint8_t> v(n);
    for (auto &b : v)
        b = (uint8_t)rng();
    return v;
}

// The set swallows repeated draws, so the loop runs until count different positions exist. It
// needs count <= N or it would not end; count 0 gives an empty list. Positions come back in
// ascending order.
std::vector<size_t> distinctPositions(std::mt19937 &rng, size_t N, int count)
{
    std::set<size_t> s;
    while ((int)s.size() < count)
        s.insert(rng() % N);
    return {s.begin(), s.end()};
}

} // namespace

// Short codes, every received word: brute force marks the radius-t ball
// around every codeword (a clash would mean a minimum distance below 2t + 1);
// the decoder must return exactly the ball's codeword and distance, and -1
// leaving the word as it is outside every ball.
TEST(Bch, ShortCodesDecodeEveryWordAsBruteForceDoes)
{
    struct Case { int m, t; size_t len; int parityBits; };
    // Word lengths are 13, 18 and 20 bits, so the tables below have at most 2^20 entries. A longer
    // case grows them exponentially, and N must stay below 31 for the shift and for the int32_t
    // codewords.
    const Case cases[] = {{5, 1, 1, 5}, {5, 2, 1, 10}, {6, 2, 1, 12}};
    for (const Case &k : cases) {
        SCOPED_TRACE(::testing::Message() << "m=" << k.m << " t=" << k.t);
        // The constructor takes t before m, the reverse of the order in Case.
        sim::Bch c(k.t, k.m);
        ASSERT_EQ(c.parityBits(), k.parityBits);
        const size_t N = 8 * k.len + (size_t)c.parityBits();
        const uint32_t words = 1u << N;
        // Indexed by received word; -1 means no codeword lies within t bits of it.
        std::vector<int32_t> owner(words, -1); // codeword bits of the ball
        std::vector<int8_t> dist(words, -1);
        for (uint32_t msg = 0; msg < (1u << (8 * k.len)); msg++) {
            std::vector<uint8_t> d(k.len);
            for (size_t j = 0; j < k.len; j++)
                d[j] = (uint8_t)(msg >> (8 * (k.len - 1 - j)));
            uint32_t cw = (uint32_t)toBits(encoded(c, d));
            // all error patterns of weight <= t, by enumeration
            std::vector<uint32_t> ball{0};
            // Round w extends each pattern of weight w - 1 by one bit above its highest set bit,
            // so every pattern appears exactly once. For e = 0b100 the first bit added is b = 3.
            // With N = 18 and t = 2 the ball has 1 + 18 + 153 = 172 patterns. A repeated pattern
            // would trip the overlap assertion below even for a good code.
            for (int w = 1; w <= k.t; w++) {
                // New patterns are collected apart, because growing ball while iterating over it
                // would invalidate the loop's iterators.
                std::vector<uint32_t> next;
                for (uint32_t e : ball)
                    if (__builtin_popcount(e) == w - 1)
                        for (size_t b = 0; b < N; b++)
                            if ((e >> b) == 0) // b above every bit of e
                                next.push_back(e | 1u << b);
                ball.insert(ball.end(), next.begin(), next.end());
            }
            for (uint32_t e : ball) {
                ASSERT_EQ(owner[cw ^ e], -1) << "balls overlap: minimum distance below 2t+1";
                owner[cw ^ e] = (int32_t)cw;
                dist[cw ^ e] = (int8_t)__builtin_popcount(e);
            }
        }
        // Covers the whole space, not just damaged codewords. For m = 5, t = 2 the balls hold 256
        // * 172 = 44032 of 262144 words; all the others must be refused.
        for (uint32_t v = 0; v < words; v++) {
            Word w = fromBits(c, k.len, v);
            int got = c.decode(w.data.data(), w.data.size(), w.parity.data());
            if (owner[v] < 0) {
                ASSERT_EQ(got, -1) << v;
                ASSERT_EQ(toBits(w), v);
            } else {
                ASSERT_EQ(got, dist[v]) << v;
                ASSERT_EQ(toBits(w), (uint32_t)owner[v]) << v;
            }
        }
    }
}

// GF(2^6), t = 3 over 2 bytes (34 bits): minimum distance by enumerating all
// codewords, every pattern of up to 3 errors on several messages, and every
// pattern of 4 errors on one: never back to the original, and whatever the
// decoder returns as corrected is a codeword within 3 bits of what it got.
TEST(Bch, ShortCodeAllPatternsUpToTPlusOne)
{
    sim::Bch c(3, 6);
    ASSERT_EQ(c.parityBits(), 18);
    int minWeight = 99;
    // BCH codes are linear, so the smallest weight of a nonzero codeword equals the minimum
    // distance. Message 0 is left out because its codeword has weight 0. Correcting 3 errors needs
    // a distance of 2 * 3 + 1 = 7.
    for (uint32_t msg = 1; msg < 65536; msg++)
        minWeight = std::min(minWeight, (int)__builtin_popcountll(toBits(encoded(c, {uint8_t(msg >> 8), uint8_t(msg)}))));
    EXPECT_GE(minWeight, 7);

    // 16 data bits plus the 18 parity bits asserted above.
    const size_t N = 34;
    const std::vector<std::vector<uint8_t>> msgs = {{0, 0}, {0xFF, 0xFF}, {0xA5, 0x3C}, {0x01, 0x80}};
    for (const auto &m : msgs) {
        const Word orig = encoded(c, m);
        for (size_t a = 0; a < N; a++)
            for (size_t b = a; b < N; b++)
                for (size_t d = b; d < N; d++) {
                    // The loops allow equal indices and the set merges them, so one triple loop
                    // covers weights 1, 2 and 3: (2, 2, 5) flips two bits, (4, 4, 4) flips one.
                    // The expected result is therefore pos.size(), not 3.
                    std::set<size_t> pos{a, b, d};
                    Word w = orig;
                    for (size_t p : pos)
                        w.flip(p);
                    ASSERT_EQ(c.decode(w.data.data(), w.data.size(), w.parity.data()), (int)pos.size());
                    ASSERT_TRUE(w == orig);
                }
    }
    // Strictly increasing indices from here on, giving each of the 46376 four-bit patterns once.
    const Word orig = encoded(c, {0xA5, 0x3C});
    int detected = 0, total = 0;
    for (size_t a = 0; a < N; a++)
        for (size_t b = a + 1; b < N; b++)
            for (size_t d = b + 1; d < N; d++)
                for (size_t f = d + 1; f < N; f++) {
                    Word w = orig;
                    for (size_t p : {a, b, d, f})
                        w.flip(p);
                    const uint64_t rx = toBits(w);
                    int got = c.decode(w.data.data(), w.data.size(), w.parity.data());
                    total++;
                    // The word is 4 bits away from orig and the decoder may change at most 3, so
                    // reaching orig would mean it exceeded its limit.
                    ASSERT_FALSE(w == orig);
                    if (got < 0) {
                        detected++;
                        ASSERT_EQ(toBits(w), rx);
                    } else {
                        // The returned count must match the bits really changed, measured against
                        // the word as received.
                        ASSERT_EQ(__builtin_popcountll(toBits(w) ^ rx), got);
                        ASSERT_LE(got, 3);
                        // Decoding a copy and getting 0 shows that the corrected word is a
                        // codeword, although a different one from orig.
                        Word again = w;
                        ASSERT_EQ(c.decode(again.data.data(), again.data.size(), again.parity.data()), 0);
                    }
                }
    std::printf("GF(2^6) t=3: %d of %d four-bit patterns flagged uncorrectable\n", detected, total);
    EXPECT_GT(detected, 0);
}

// The controller's code: random patterns of 1..t errors over data and parity
// are all corrected; t+1 and t+2 errors never come back as the original, are
// nearly always flagged, and a flagged word is left as received.
TEST(Bch, ControllerCodeRandomErrors)
{
    struct Case { int t; int parityBits; size_t parityBytes; size_t len; unsigned seed; };
    // 78 parity bits fill 10 bytes with 2 pad bits, while 104 fill 13 bytes exactly. Lengths 517
    // and 514 are a 512-byte sector plus the 5 or 2 protected spare bytes that SpareLayout expects
    // for a 64-byte spare.
    const Case cases[] = {{6, 78, 10, 517, 1}, {8, 104, 13, 514, 2}, {8, 104, 13, 1014 - 14, 3}};
    for (const Case &k : cases) {
        SCOPED_TRACE(::testing::Message() << "t=" << k.t << " len=" << k.len);
        sim::Bch c(k.t);
        ASSERT_EQ(c.parityBits(), k.parityBits);
        ASSERT_EQ(c.parityBytes(), k.parityBytes);
        std::mt19937 rng(k.seed);
        // Starts at 0 so that an undamaged word is also shown to decode with count 0 and no
        // change.
        for (int w = 0; w <= k.t; w++)
            for (int trial = 0; trial < 60; trial++) {
                const Word orig = encoded(c, randomBytes(rng, k.len));
                Word rx = orig;
                for (size_t p : distinctPositions(rng, orig.bits(), w))
                    rx.flip(p);
                ASSERT_EQ(c.decode(rx.data.data(), rx.data.size(), rx.parity.data()), w);
                ASSERT_TRUE(rx == orig);
            }
        for (int w = k.t + 1; w <= k.t + 2; w++) {
            int detected = 0;
            const int trials = 1500;
            for (int trial = 0; trial < trials; trial++) {
                const Word orig = encoded(c, randomBytes(rng, k.len));
                Word rx = orig;
                for (size_t p : distinctPositions(rng, orig.bits(), w))
                    rx.flip(p);
                // Snapshot of the damaged word, needed because decode() works in place.
                const Word before = rx;
                int got = c.decode(rx.data.data(), rx.data.size(), rx.parity.data());
                ASSERT_FALSE(rx == orig);
                if (got < 0) {
                    detected++;
                    ASSERT_TRUE(rx == before);
                } else {
                    // Past t errors the word can fall within t bits of another codeword, so a
                    // non-negative result is accepted as long as it claims no more than t
                    // corrections.
                    ASSERT_LE(got, k.t);
                }
            }
            std::printf("t=%d len=%zu: %d errors flagged in %d of %d words\n", k.t, k.len, w, detected, trials);
            // 1500 * 99 / 100 = 1485, so up to 15 words per weight may be miscorrected.
            // Multiplying first matters: 99 / 100 alone is 0 in integers.
            EXPECT_GE(detected, trials * 99 / 100);
        }
        // pad bits are no part of the code
        if (c.parityBits() % 8) {
            Word w = encoded(c, randomBytes(rng, k.len));
            // For 78 parity bits the remainder is 6 and the mask 0xFF >> 6 = 0x03, the two pad
            // bits. The guard above is needed: with remainder 0 the mask would be 0xFF and hit
            // real parity.
            w.parity.back() ^= (uint8_t)(0xFF >> (c.parityBits() % 8));
            EXPECT_EQ(c.decode(w.data.data(), w.data.size(), w.parity.data()), 0);
        }
    }
}

// Bad parameters must throw at construction, and data that is too long must throw when encoded,
// instead of giving a wrong code.
TEST(Bch, RejectsWhatItCannotBuild)
{
    EXPECT_THROW(sim::Bch(0), std::invalid_argument);
    EXPECT_THROW(sim::Bch(3, 4), std::invalid_argument);
    EXPECT_THROW(sim::Bch(10, 13), std::invalid_argument); // 130 parity bits
    sim::Bch c(6);
    // 8191 = 2^13 - 1 is the full code length in bits; less 78 parity bits that leaves 8113, or
    // 1014 whole bytes. The buffer below is one byte over.
    EXPECT_EQ(c.maxDataBytes(), (8191u - 78u) / 8u);
    std::vector<uint8_t> d(c.maxDataBytes() + 1), p(c.parityBytes());
    EXPECT_THROW(c.encode(d.data(), d.size(), p.data()), std::invalid_argument);
    // With t = 8 a sector needs 13 parity bytes, 52 for four sectors, against 16 spare bytes. In
    // the next check 2000 is not a multiple of the 512-byte sector.
    EXPECT_THROW(sim::BchPage(8, 2048, 16), std::invalid_argument);
    EXPECT_THROW(sim::BchPage(6, 2000, 64), std::invalid_argument);
}

namespace {

std::vector<uint16_t> range(int from, int to) // [from, to]
{
    std::vector<uint16_t> v;
    for (int i = from; i <= to; i++)
        v.push_back((uint16_t)i);
    return v;
}

// Takes a by value and appends to that copy, so the caller's vector is untouched. Order is kept,
// which matters because the offset lists are compared element by element.
std::vector<uint16_t> cat(std::vector<uint16_t> a, const std::vector<uint16_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct PageCfg { int t; size_t spare; };
const PageCfg kPageCfgs[] = {{6, 64}, {8, 64}, {6, 128}, {8, 128}};

using Page = zelvtest::BchPageBytes;

Page programmed(const sim::BchPage &bp, unsigned seed) { return zelvtest::programmedBchPage(bp, seed); }

} // namespace

// Where each sector's protected bytes and parity lie, and that programming
// writes the parity bytes only.
TEST(BchPage, SpareLayout)
{
    // prot0 and par0 describe sector 0; sector s uses the same offsets plus 16 * s. For t = 6 the
    // parity of sector 2 is 38 to 47, and with a 128-byte spare the protected range 64 to 79
    // becomes 112 to 127 for sector 3.
    struct Case { int t; size_t spare; std::vector<uint16_t> prot0, par0; int erasedTestLast; };
    const Case cases[] = {
        {6, 64, range(1, 5), range(6, 15), 9},
        {8, 64, range(1, 2), range(3, 15), 12},
        {6, 128, cat(range(1, 5), range(64, 79)), range(6, 15), 9},
        {8, 128, cat(range(1, 5), range(67, 79)), cat(range(6, 15), range(64, 66)), 12},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(::testing::Message() << "t=" << k.t << " spare=" << k.spare);
        sim::BchPage bp(k.t, 2048, k.spare);
        ASSERT_EQ(bp.sectors(), 4u);
        // Counts the claims on each spare byte. Sectors may not overlap, and just bytes 0, 16, 32
        // and 48 may stay unclaimed.
        std::vector<int> seen(k.spare, 0);
        for (size_t s = 0; s < 4; s++) {
            std::vector<uint16_t> prot = k.prot0, par = k.par0;
            for (auto &o : prot)
                o = (uint16_t)(o + 16 * s);
            for (auto &o : par)
                o = (uint16_t)(o + 16 * s);
            EXPECT_EQ(bp.protectedOffsets(s), prot);
            EXPECT_EQ(bp.parityOffsets(s), par);
            for (uint16_t o : prot)
                seen[o]++;
            for (uint16_t o : par)
                seen[o]++;
            // bytes 6.. of each 16-byte group that the erased-page test reads
            for (int b = 6; b <= k.erasedTestLast; b++)
                EXPECT_NE(std::find(par.begin(), par.end(), 16 * s + b), par.end()) << b;
        }
        for (size_t o = 0; o < k.spare; o++)
            EXPECT_EQ(seen[o], (o < 64 && o % 16 == 0) ? 0 : 1) << "spare byte " << o;

        std::mt19937 rng(7);
        // Random spare contents make a stray write visible; on a spare full of 0xFF, a wrongly
        // written 0xFF would go unnoticed.
        std::vector<uint8_t> main = randomBytes(rng, 2048), spare = randomBytes(rng, k.spare);
        const std::vector<uint8_t> before = spare;
        bp.program(main.data(), spare.data());
        for (size_t o = 0; o < k.spare; o++) {
            bool isParity = false;
            for (size_t s = 0; s < 4; s++)
                for (uint16_t p : bp.parityOffsets(s))
                    isParity |= p == o;
            if (!isParity) {
                EXPECT_EQ(spare[o], before[o]) << "spare byte " << o;
            }
        }
    }
}

// Page reads: what each kind of damage decodes to, per sector.
TEST(BchPage, ReadCorrectsOrFlagsEachSector)
{
    // The enumerator's value feeds the random seed below, so reordering the list changes the error
    // patterns.
    enum Damage { None, TInEachSector, ParityOnly, MarkByte, TPlusOneInSector2, Erased, ErasedWithFlips };
    struct Case { Damage damage; const char *what; };
    const Case cases[] = {
        {None, "clean page"},
        {TInEachSector, "t flips in every sector over main, protected spare and parity"},
        {ParityOnly, "t flips inside the parity bytes"},
        {MarkByte, "bad-block mark byte cleared"},
        {TPlusOneInSector2, "t+1 flips in sector 2"},
        {Erased, "erased page"},
        {ErasedWithFlips, "erased page with 1 to 4 flips per sector"},
    };
    for (const PageCfg &cfg : kPageCfgs) {
        sim::BchPage bp(cfg.t, 2048, cfg.spare);
        for (unsigned seed = 1; seed <= 8; seed++)
            for (const Case &k : cases) {
                SCOPED_TRACE(::testing::Message() << "t=" << cfg.t << " spare=" << cfg.spare << " seed=" << seed
                                                  << ": " << k.what);
                // Each seed and damage kind gets its own generator, so a case's flip positions
                // repeat from run to run and do not depend on the cases before it.
                std::mt19937 rng(seed * 100 + k.damage);
                Page p = (k.damage == Erased || k.damage == ErasedWithFlips)
                             ? Page{std::vector<uint8_t>(2048, 0xFF), std::vector<uint8_t>(cfg.spare, 0xFF)}
                             : programmed(bp, seed);
                // State before the damage, expected back from every sector that decodes; rx, taken
                // after the damage, is what a failed sector must still hold.
                const Page orig = p;
                int want[4] = {0, 0, 0, 0};
                // Maps a bit of the sector's codeword to its place in the page. For t = 6 and a
                // 64-byte spare, bytes 0 to 511 are main data, 512 to 516 protected spare, and 517
                // onwards parity, so byte 517 of sector 2 is spare[38].
                auto flipSector = [&](size_t s, int count, bool parityOnly) {
                    // sector bits: main, protected spare, parity (pad excluded)
                    const auto &prot = bp.protectedOffsets(s);
                    const auto &par = bp.parityOffsets(s);
                    const size_t dataBits = 8 * (512 + prot.size());
                    // Counts code bits, not 8 * par.size(), because a flip in the pad would not be
                    // an error and the expected count would be off.
                    const size_t parBits = (size_t)bp.code().parityBits();
                    for (size_t i : distinctPositions(rng, parityOnly ? parBits : dataBits + parBits, count)) {
                        size_t bit = parityOnly ? dataBits + i : i;
                        uint8_t mask = (uint8_t)(0x80 >> (bit % 8));
                        size_t byte = bit / 8;
                        if (byte < 512) {
                            p.main[512 * s + byte] ^= mask;
                        } else if (byte < 512 + prot.size()) {
                            p.spare[prot[byte - 512]] ^= mask;
                        } else {
                            p.spare[par[byte - 512 - prot.size()]] ^= mask;
                        }
                    }
                };
                switch (k.damage) {
                case None:
                case Erased:
                    break;
                case TInEachSector:
                case ParityOnly:
                    for (size_t s = 0; s < 4; s++) {
                        flipSector(s, cfg.t, k.damage == ParityOnly);
                        want[s] = cfg.t;
                    }
                    break;
                case MarkByte:
                    // No sector covers this byte, so want stays 0 for all four.
                    p.spare[0] = 0x00;
                    break;
                case TPlusOneInSector2:
                    flipSector(2, cfg.t + 1, false);
                    // The other three sectors keep 0: one failed sector must not disturb its
                    // neighbours.
                    want[2] = -1;
                    break;
                case ErasedWithFlips:
                    for (size_t s = 0; s < 4; s++) {
                        int n = 1 + (int)(rng() % 4);
                        for (size_t i : distinctPositions(rng, 512 * 8, n))
                            p.main[512 * s + i / 8] ^= (uint8_t)(0x80 >> (i % 8));
                    }
                    break;
                }
                // An erased page was never encoded, and its all-0xFF sectors are expected to be
                // reported as uncorrectable, with or without flips. The read must then leave the
                // bytes exactly as they came.
                if (k.damage == Erased || k.damage == ErasedWithFlips)
                    std::fill(want, want + 4, -1);
                const Page rx = p;
                sim::BchPageResult res = bp.read(p.main.data(), p.spare.data());
                ASSERT_EQ(res.sectors, 4);
                for (size_t s = 0; s < 4; s++)
                    EXPECT_EQ(res.bits[s], want[s]) << "sector " << s;
                EXPECT_EQ(res.failed(), std::count(want, want + 4, -1) > 0);
                // The total adds up corrected bits, 4 * 6 = 24 for t = 6. Failed sectors add
                // nothing, so their -1 must not lower it.
                EXPECT_EQ(res.corrected(), k.damage == TInEachSector || k.damage == ParityOnly ? 4 * cfg.t : 0);
                for (size_t s = 0; s < 4; s++) {
                    // The choice is made per sector, so in the t+1 case sector 2 is compared with
                    // the damaged page and the others with the original.
                    const uint8_t *expect = want[s] < 0 ? rx.main.data() : orig.main.data();
                    EXPECT_EQ(0, std::memcmp(p.main.data() + 512 * s, expect + 512 * s, 512)) << "sector " << s;
                    for (uint16_t o : cat(bp.protectedOffsets(s), bp.parityOffsets(s)))
                        EXPECT_EQ(p.spare[o], want[s] < 0 ? rx.spare[o] : orig.spare[o]) << "spare " << o;
                }
                EXPECT_EQ(p.spare[0], rx.spare[0]); // never covered, never changed
            }
    }
}
