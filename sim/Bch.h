// BCH error correction of the NAND flash controller: a binary BCH code over
// GF(2^m) (m = 13 in the controller) that corrects up to t bit errors per
// codeword, and the page layer that places one codeword per 512-byte sector
// with its parity in that sector's spare group.
//
// Bit order. A codeword is the message bytes (each byte most significant bit
// first) followed by the parity bits, highest polynomial degree first: the
// first message bit is the coefficient of x^(N-1), the last parity bit that of
// x^0 (N = 8 * len + parityBits()). The code is shortened by leaving out
// leading zero positions; the left-out positions count as 0. Parity bits are
// packed most significant bit first into parityBytes() bytes; the unused low
// bits of the last byte (2 bits for t = 6 at m = 13) are pad bits: the encoder
// sets them to 1 (as an erased cell reads) and the decoder ignores them.
//
// Erased pages. Parity is stored as computed, not inverted. An erased sector
// (every data, spare and parity byte 0xFF) is no codeword of the shortened code
// and lies more than t bits away from every codeword, so it decodes as
// uncorrectable, and so does an erased sector with a few bits flipped; the
// tests check this for both strengths and both spare sizes.
//
// Page layout (2048-byte main area, 4 sectors of 512 bytes; spare group s is
// the 16 bytes at spare offset 16 * s):
//
//   64-byte spare, t = 6 (parity 78 bits in 10 bytes):
//     group byte 0        not covered by the code (byte 0 of group 0 is the
//                         page's bad-block mark, written raw after the page
//                         may already hold data)
//     group bytes 1-5     protected: part of the sector's codeword (the
//                         bad-block table's pattern lies in bytes 1-4 of
//                         group 0 and is programmed and read with ECC)
//     group bytes 6-15    parity (two pad bits at the end of byte 15)
//   64-byte spare, t = 8 (parity 104 bits in 13 bytes):
//     group byte 0        not covered
//     group bytes 1-2     protected
//     group bytes 3-15    parity
//     (Bytes 3 and 4 of group 0 are parity here: a 16-byte group cannot hold
//     the mark, a 4-byte field at 1-4 and 13 parity bytes together.)
//   128-byte spare: sector s owns the 16-byte group at 16 * s (first half) and
//     the 16-byte group at 64 + 16 * s (second half):
//     first-half byte 0   not covered
//     first-half 1-5      protected
//     first-half 6-15     parity bytes 0-9
//     second half         t = 8: bytes 0-2 parity bytes 10-12, 3-15 protected;
//                         t = 6: bytes 0-15 protected
//
// In every layout the first-half bytes 6-9 (t = 6) or 6-12 (t = 8) of each
// 16-byte group are parity, which an erased page leaves at 0xFF and a
// programmed page practically never does: the firmware's erased-page test
// looks at exactly these bytes.
//
// A sector's message is its 512 main bytes followed by its protected spare
// bytes in ascending spare offset.
#ifndef SIM_BCH_H
#define SIM_BCH_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

class Bch {
public:
    // t: correctable bits per codeword (1 to 63); m: field GF(2^m), 5 to 13.
    // Throws std::invalid_argument when the parity would exceed 128 bits or
    // leave no room for data.
    explicit Bch(int t, int m = 13);

    int t() const { return t_; }
    int m() const { return m_; }
    int parityBits() const { return r_; }
    size_t parityBytes() const { return (size_t)(r_ + 7) / 8; }
    // Longest message in bytes: (2^m - 1 - parityBits()) / 8.
    size_t maxDataBytes() const { return maxData_; }

    // parity: parityBytes() bytes, written whole (pad bits 1).
    // len must not exceed maxDataBytes() (std::invalid_argument).
    void encode(const uint8_t *data, size_t len, uint8_t *parity) const;

    // Corrects data and parity in place. Returns the number of bits corrected
    // (0 to t), or -1 when the word is uncorrectable, in which case neither
    // buffer is changed.
    int decode(uint8_t *data, size_t len, uint8_t *parity) const;

private:
    struct Reg {
        uint64_t hi = 0, lo = 0; // 128-bit register, polynomial left-aligned
    };
    Reg remainder(const uint8_t *data, size_t len) const;
    int gfMul(int a, int b) const;

    int t_, m_, n_, r_;
    size_t maxData_;
    std::vector<int> alog_; // alog_[i] = alpha^i, i in [0, 2n)
    std::vector<int> log_;  // log_[x] for x in [1, n]
    Reg table_[256];        // remainder of byte * x^r, left-aligned
    // Four bytes at a time: slice_[k][b] is the register that a lone byte b,
    // k bytes below the top, leaves after four steps; 32-bit words, top first.
    uint32_t slice_[4][256][4];
};

// Result of decoding one page: per sector the bits corrected (0 to t) or -1.
struct BchPageResult {
    static constexpr int kMaxSectors = 16;
    int sectors = 0;
    int bits[kMaxSectors] = {};
    int corrected() const;  // sum of the bits corrected in decodable sectors
    bool failed() const;    // some sector uncorrectable
};

// One codeword per 512-byte sector, parity in the spare area (layout above).
class BchPage {
public:
    static constexpr size_t kSectorBytes = 512;

    // t: 6 or 8 in the controller (other t allowed when the parity fits);
    // mainBytes a multiple of 512 (at most 16 sectors); spareBytes 16 or 32
    // bytes per sector. Throws std::invalid_argument otherwise.
    BchPage(int t, size_t mainBytes = 2048, size_t spareBytes = 64);

    const Bch &code() const { return code_; }
    size_t sectors() const { return sectors_; }
    size_t mainBytes() const { return sectors_ * kSectorBytes; }
    size_t spareBytes() const { return spare_; }
    // Spare offsets (ascending) of a sector's protected bytes and parity
    // bytes (in parity byte order).
    const std::vector<uint16_t> &protectedOffsets(size_t sector) const { return prot_[sector]; }
    const std::vector<uint16_t> &parityOffsets(size_t sector) const { return par_[sector]; }

    // Program side: computes every sector's parity over main and the protected
    // spare bytes and stores it into spare; other spare bytes are left as they
    // are. For a page image laid out main then spare: program(p, p + 2048).
    void program(const uint8_t *main, uint8_t *spare) const;

    // Read side: decodes every sector and corrects main and spare in place
    // (an uncorrectable sector is left as read).
    BchPageResult read(uint8_t *main, uint8_t *spare) const;

private:
    Bch code_;
    size_t sectors_, spare_;
    std::vector<std::vector<uint16_t>> prot_, par_;
};

} // namespace sim

#endif
