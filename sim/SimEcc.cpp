/*
 * Adapts the BCH page code to the PageEcc interface. The factory checks the page geometry, and the
 * object it returns picks a code by strength on each call.
 */
#include "SimEcc.h"

#include "Bch.h"

namespace sim {

namespace {

class BchPageEcc final : public PageEcc {
public:
    BchPageEcc(size_t mainBytes, size_t spareBytes) : main_(mainBytes), spare_(spareBytes) {}
    bool real() const override { return true; }
    void encode(int t, const uint8_t *main, uint8_t *spare) override { page(t).program(main, spare); }
    int decode(int t, uint8_t *main, uint8_t *spare, int *bits) override
    {
        BchPageResult r = page(t).read(main, spare);
        for (int s = 0; s < r.sectors && s < kMaxSectors; ++s)
            bits[s] = r.bits[s];
        return r.sectors;
    }

private:
    // Builds a code on its first use and keeps it, so later pages reuse its tables.
    BchPage &page(int t)
    {
        std::unique_ptr<BchPage> &p = t == 8 ? t8_ : t6_;
        if (!p)
            p = std::make_unique<BchPage>(t, main_, spare_);
        return *p;
    }
    size_t main_, spare_;
    std::unique_ptr<BchPage> t6_, t8_;
};

} // namespace

std::unique_ptr<PageEcc> makePageEcc(size_t mainBytes, size_t spareBytes)
{
    // Zero is refused before the sector count serves as a divisor below.
    if (mainBytes == 0 || mainBytes % 512 != 0 || mainBytes / 512 > PageEcc::kMaxSectors)
        return nullptr;
    // A 2048-byte page has 4 sectors, so only 64 or 128 spare bytes pass.
    size_t perSector = spareBytes / (mainBytes / 512);
    if (spareBytes % (mainBytes / 512) != 0 || (perSector != 16 && perSector != 32))
        return nullptr;
    return std::make_unique<BchPageEcc>(mainBytes, spareBytes);
}

} // namespace sim
