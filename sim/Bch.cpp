// BCH code of the NAND flash controller (see Bch.h for the bit order and the
// page layout).
//
// Encoding: the remainder of message(x) * x^r modulo the generator g(x), kept
// in a 128-bit register with the polynomial left-aligned and advanced four
// bytes at a time through four 256-entry tables (a byte at a time at the end).
// Decoding: the same remainder of the received message, XORed with the
// received parity, is received(x) mod g(x); it is zero for a codeword. When it
// is not, the syndromes S_j = R(alpha^j), j = 1..2t, are evaluated on that
// remainder (g(alpha^j) = 0), Berlekamp-Massey gives the error locator, and a
// Chien search over the positions of the shortened word gives the errors.
#include "Bch.h"

#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

// Primitive polynomials of GF(2^m), m = 5..13 (bit k = coefficient of x^k).
const unsigned kPrimitive[14] = {0,     0,     0,     0,     0,     0x25,   0x43,
                                 0x89,  0x11D, 0x211, 0x409, 0x805, 0x1053, 0x201B};

} // namespace

Bch::Bch(int t, int m) : t_(t), m_(m)
{
    if (m < 5 || m > 13 || t < 1 || t > 63)
        throw std::invalid_argument("Bch: m must be 5 to 13 and t 1 to 63");
    n_ = (1 << m) - 1;

    // Field tables; the polynomial is primitive when alpha runs through all
    // n nonzero elements before returning to 1.
    alog_.assign(2 * n_, 0);
    log_.assign(n_ + 1, -1);
    int x = 1;
    for (int i = 0; i < n_; i++) {
        if (log_[x] >= 0)
            throw std::invalid_argument("Bch: field polynomial is not primitive");
        alog_[i] = x;
        log_[x] = i;
        x <<= 1;
        if (x & (1 << m))
            x ^= (int)kPrimitive[m];
    }
    for (int i = n_; i < 2 * n_; i++)
        alog_[i] = alog_[i - n_];

    // Generator: product of (x + alpha^c) over the cyclotomic cosets of
    // 1, 3, ..., 2t-1; its coefficients come out in GF(2).
    std::vector<int> g{1}; // g[k] = coefficient of x^k
    std::vector<bool> used(n_, false);
    for (int i = 1; i < 2 * t; i += 2) {
        int c = i % n_;
        if (used[c])
            continue;
        do {
            used[c] = true;
            std::vector<int> ng(g.size() + 1, 0);
            for (size_t k = 0; k < g.size(); k++) {
                ng[k + 1] ^= g[k];
                ng[k] ^= gfMul(g[k], alog_[c]);
            }
            g.swap(ng);
            c = (2 * c) % n_;
        } while (!used[c]);
    }
    r_ = (int)g.size() - 1;
    if (r_ > 128 || r_ >= n_ - 8)
        throw std::invalid_argument("Bch: parity does not fit");
    maxData_ = (size_t)(n_ - r_) / 8;

    Reg gen; // g without x^r, x^(r-1) at bit 127
    for (int k = 0; k < r_; k++) {
        if (g[k] > 1)
            throw std::logic_error("Bch: generator not binary");
        if (g[k]) {
            int b = 128 - r_ + k;
            if (b >= 64)
                gen.hi |= 1ull << (b - 64);
            else
                gen.lo |= 1ull << b;
        }
    }
    for (int b = 0; b < 256; b++) {
        Reg v;
        v.hi = (uint64_t)b << 56;
        for (int s = 0; s < 8; s++) {
            bool top = (v.hi >> 63) != 0;
            v.hi = (v.hi << 1) | (v.lo >> 63);
            v.lo <<= 1;
            if (top) {
                v.hi ^= gen.hi;
                v.lo ^= gen.lo;
            }
        }
        table_[b] = v;
    }
    for (int k = 0; k < 4; k++)
        for (int b = 0; b < 256; b++) {
            Reg v;
            v.hi = (uint64_t)b << (56 - 8 * k);
            for (int s = 0; s < 4; s++) {
                const Reg &e = table_[(unsigned)(v.hi >> 56)];
                v.hi = ((v.hi << 8) | (v.lo >> 56)) ^ e.hi;
                v.lo = (v.lo << 8) ^ e.lo;
            }
            uint32_t *w = slice_[k][b];
            w[0] = (uint32_t)(v.hi >> 32);
            w[1] = (uint32_t)v.hi;
            w[2] = (uint32_t)(v.lo >> 32);
            w[3] = (uint32_t)v.lo;
        }
}

int Bch::gfMul(int a, int b) const
{
    return (a && b) ? alog_[log_[a] + log_[b]] : 0;
}

Bch::Reg Bch::remainder(const uint8_t *data, size_t len) const
{
    if (len > maxData_)
        throw std::invalid_argument("Bch: message too long");
    // Four message bytes XORed into the top word, then four steps at once.
    uint32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    size_t i = 0;
    for (; i + 4 <= len; i += 4) {
        uint32_t t = w0 ^ ((uint32_t)data[i] << 24 | (uint32_t)data[i + 1] << 16 | (uint32_t)data[i + 2] << 8 | data[i + 3]);
        const uint32_t *a = slice_[0][t >> 24], *b = slice_[1][(t >> 16) & 0xFF], *c = slice_[2][(t >> 8) & 0xFF],
                       *d = slice_[3][t & 0xFF];
        w0 = w1 ^ a[0] ^ b[0] ^ c[0] ^ d[0];
        w1 = w2 ^ a[1] ^ b[1] ^ c[1] ^ d[1];
        w2 = w3 ^ a[2] ^ b[2] ^ c[2] ^ d[2];
        w3 = a[3] ^ b[3] ^ c[3] ^ d[3];
    }
    Reg v;
    v.hi = (uint64_t)w0 << 32 | w1;
    v.lo = (uint64_t)w2 << 32 | w3;
    for (; i < len; i++) {
        const Reg &e = table_[(unsigned)(v.hi >> 56) ^ data[i]];
        v.hi = ((v.hi << 8) | (v.lo >> 56)) ^ e.hi;
        v.lo = (v.lo << 8) ^ e.lo;
    }
    return v;
}

void Bch::encode(const uint8_t *data, size_t len, uint8_t *parity) const
{
    Reg v = remainder(data, len);
    size_t nb = parityBytes();
    for (size_t j = 0; j < nb; j++) {
        parity[j] = (uint8_t)(v.hi >> 56);
        v.hi = (v.hi << 8) | (v.lo >> 56);
        v.lo <<= 8;
    }
    if (r_ % 8)
        parity[nb - 1] |= (uint8_t)(0xFF >> (r_ % 8));
}

int Bch::decode(uint8_t *data, size_t len, uint8_t *parity) const
{
    Reg v = remainder(data, len);
    size_t nb = parityBytes();
    uint8_t rx[16] = {};
    std::memcpy(rx, parity, nb);
    if (r_ % 8)
        rx[nb - 1] &= (uint8_t)(0xFF << (8 - r_ % 8));
    for (int j = 0; j < 8; j++) {
        v.hi ^= (uint64_t)rx[j] << (56 - 8 * j);
        v.lo ^= (uint64_t)rx[8 + j] << (56 - 8 * j);
    }
    if (v.hi == 0 && v.lo == 0)
        return 0;

    // Syndromes of R(x) = received mod g; bit 128 - r + k holds x^k.
    const int n2t = 2 * t_;
    int S[2 * 64 + 1] = {}; // S[1..2t]; t is at most 128 / m < 64
    for (int k = 0; k < r_; k++) {
        int b = 128 - r_ + k;
        bool bit = b >= 64 ? ((v.hi >> (b - 64)) & 1) : ((v.lo >> b) & 1);
        if (!bit)
            continue;
        for (int j = 1; j <= n2t; j += 2)
            S[j] ^= alog_[(int)(((long long)j * k) % n_)];
    }
    for (int j = 2; j <= n2t; j += 2)
        S[j] = gfMul(S[j / 2], S[j / 2]);

    // Berlekamp-Massey.
    int C[2 * 64 + 2] = {1}, B[2 * 64 + 2] = {1}, T[2 * 64 + 2];
    int L = 0, shift = 1, bDisc = 1;
    for (int i = 0; i < n2t; i++) {
        int d = S[i + 1];
        for (int k = 1; k <= L; k++)
            d ^= gfMul(C[k], S[i + 1 - k]);
        if (d == 0) {
            shift++;
            continue;
        }
        int coef = alog_[log_[d] - log_[bDisc] + n_];
        if (2 * L <= i) {
            std::memcpy(T, C, sizeof C);
            for (int k = 0; k + shift <= n2t + 1; k++)
                C[k + shift] ^= gfMul(coef, B[k]);
            L = i + 1 - L;
            std::memcpy(B, T, sizeof B);
            bDisc = d;
            shift = 1;
        } else {
            for (int k = 0; k + shift <= n2t + 1; k++)
                C[k + shift] ^= gfMul(coef, B[k]);
            shift++;
        }
    }
    int deg = 0;
    for (int k = 0; k <= n2t + 1; k++)
        if (C[k])
            deg = k;
    if (L > t_ || deg != L)
        return -1;

    // Chien search over the positions x^0 .. x^(N-1) of the shortened word.
    const int N = (int)(8 * len) + r_;
    int lt[64 + 1];
    for (int k = 1; k <= L; k++)
        lt[k] = C[k] ? log_[C[k]] : -1;
    int pos[64];
    int found = 0;
    for (int d = 0; d < N && found < L; d++) {
        int sum = 1;
        for (int k = 1; k <= L; k++) {
            if (lt[k] < 0)
                continue;
            sum ^= alog_[lt[k]];
            lt[k] -= k; // next position: times alpha^-k
            if (lt[k] < 0)
                lt[k] += n_;
        }
        if (sum == 0)
            pos[found++] = d;
    }
    if (found != L)
        return -1;
    for (int e = 0; e < found; e++) {
        int i = N - 1 - pos[e]; // bit index from the start of the word
        if (i < (int)(8 * len))
            data[i >> 3] ^= (uint8_t)(0x80 >> (i & 7));
        else {
            i -= (int)(8 * len);
            parity[i >> 3] ^= (uint8_t)(0x80 >> (i & 7));
        }
    }
    return L;
}

int BchPageResult::corrected() const
{
    int sum = 0;
    for (int s = 0; s < sectors; s++)
        if (bits[s] > 0)
            sum += bits[s];
    return sum;
}

bool BchPageResult::failed() const
{
    for (int s = 0; s < sectors; s++)
        if (bits[s] < 0)
            return true;
    return false;
}

BchPage::BchPage(int t, size_t mainBytes, size_t spareBytes)
    : code_(t), sectors_(mainBytes / kSectorBytes), spare_(spareBytes)
{
    if (mainBytes % kSectorBytes || sectors_ == 0 || sectors_ > (size_t)BchPageResult::kMaxSectors ||
        spareBytes % sectors_)
        throw std::invalid_argument("BchPage: bad page geometry");
    const size_t group = spareBytes / sectors_;
    const size_t P = code_.parityBytes();
    if (!((group == 16 && P <= 15) || (group == 32 && P <= 26)))
        throw std::invalid_argument("BchPage: parity does not fit the spare group");
    prot_.resize(sectors_);
    par_.resize(sectors_);
    for (size_t s = 0; s < sectors_; s++) {
        const uint16_t first = (uint16_t)(16 * s);
        const uint16_t second = (uint16_t)(16 * sectors_ + 16 * s);
        // Byte 0 of the first half is never covered. Parity fills the end of
        // the first half (from byte 6 on when it needs more than 10 bytes and
        // a second half exists, spilling into the start of the second half).
        size_t p1 = (group == 32 && P > 10) ? 10 : P;
        for (size_t b = 1; b < 16 - p1; b++)
            prot_[s].push_back((uint16_t)(first + b));
        for (size_t b = 16 - p1; b < 16; b++)
            par_[s].push_back((uint16_t)(first + b));
        if (group == 32) {
            for (size_t b = 0; b < P - p1; b++)
                par_[s].push_back((uint16_t)(second + b));
            for (size_t b = P - p1; b < 16; b++)
                prot_[s].push_back((uint16_t)(second + b));
        }
        if (kSectorBytes + prot_[s].size() > code_.maxDataBytes())
            throw std::invalid_argument("BchPage: sector too long for the code");
    }
}

namespace {
constexpr size_t kMaxMsg = BchPage::kSectorBytes + 32;
}

void BchPage::program(const uint8_t *main, uint8_t *spare) const
{
    uint8_t msg[kMaxMsg], par[16];
    for (size_t s = 0; s < sectors_; s++) {
        std::memcpy(msg, main + s * kSectorBytes, kSectorBytes);
        size_t len = kSectorBytes;
        for (uint16_t o : prot_[s])
            msg[len++] = spare[o];
        code_.encode(msg, len, par);
        for (size_t j = 0; j < par_[s].size(); j++)
            spare[par_[s][j]] = par[j];
    }
}

BchPageResult BchPage::read(uint8_t *main, uint8_t *spare) const
{
    BchPageResult res;
    res.sectors = (int)sectors_;
    uint8_t msg[kMaxMsg], par[16];
    for (size_t s = 0; s < sectors_; s++) {
        std::memcpy(msg, main + s * kSectorBytes, kSectorBytes);
        size_t len = kSectorBytes;
        for (uint16_t o : prot_[s])
            msg[len++] = spare[o];
        for (size_t j = 0; j < par_[s].size(); j++)
            par[j] = spare[par_[s][j]];
        int r = code_.decode(msg, len, par);
        res.bits[s] = r;
        if (r > 0) {
            std::memcpy(main + s * kSectorBytes, msg, kSectorBytes);
            len = kSectorBytes;
            for (uint16_t o : prot_[s])
                spare[o] = msg[len++];
            for (size_t j = 0; j < par_[s].size(); j++)
                spare[par_[s][j]] = par[j];
        }
    }
    return res;
}

} // namespace sim
