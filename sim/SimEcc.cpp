#include "SimEcc.h"

#if __has_include("Bch.h")
#include "Bch.h"
#define SIM_HAVE_BCH 1
#endif

namespace sim {

namespace {

#if defined(SIM_HAVE_BCH)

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

#else

// No code in this build: data passes unchanged and every sector reads clean.
class PassThroughEcc final : public PageEcc {
public:
    explicit PassThroughEcc(size_t mainBytes) : sectors_(static_cast<int>(mainBytes / 512)) {}
    bool real() const override { return false; }
    void encode(int, const uint8_t *, uint8_t *) override {}
    int decode(int, uint8_t *, uint8_t *, int *bits) override
    {
        for (int s = 0; s < sectors_; ++s)
            bits[s] = 0;
        return sectors_;
    }

private:
    int sectors_;
};

#endif

} // namespace

std::unique_ptr<PageEcc> makePageEcc(size_t mainBytes, size_t spareBytes)
{
    if (mainBytes == 0 || mainBytes % 512 != 0 || mainBytes / 512 > PageEcc::kMaxSectors)
        return nullptr;
    size_t perSector = spareBytes / (mainBytes / 512);
    if (spareBytes % (mainBytes / 512) != 0 || (perSector != 16 && perSector != 32))
        return nullptr;
#if defined(SIM_HAVE_BCH)
    return std::make_unique<BchPageEcc>(mainBytes, spareBytes);
#else
    return std::make_unique<PassThroughEcc>(mainBytes);
#endif
}

} // namespace sim
