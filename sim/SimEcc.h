// The controller's ECC step, behind a small interface: per-page encode on
// program and decode with correction on read, one codeword per 512-byte
// sector with its parity in the sector's spare group (the layout is the BCH
// code's, sim/Bch.h).
#ifndef SIM_SIMECC_H
#define SIM_SIMECC_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sim {

class PageEcc {
public:
    static constexpr int kMaxSectors = 16;
    virtual ~PageEcc() = default;
    // Whether a real code corrects (a stand-in may pass data through).
    virtual bool real() const = 0;
    // Fills the parity bytes of every sector in spare from main and the protected spare bytes.
    virtual void encode(int t, const uint8_t *main, uint8_t *spare) = 0;
    // Corrects main and spare in place; bits[s] = bits corrected in sector s or -1
    // when uncorrectable. Returns the number of sectors.
    virtual int decode(int t, uint8_t *main, uint8_t *spare, int *bits) = 0;
};

// The ECC step for pages of mainBytes + spareBytes; nullptr when the geometry
// is not one the code supports.
std::unique_ptr<PageEcc> makePageEcc(size_t mainBytes, size_t spareBytes);

} // namespace sim

#endif
