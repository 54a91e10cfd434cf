#include "FirmwareState.h"

#include <cstdio>
#include <cstdlib>

// Bounds of the firmware's writable RAM, from FirmwareState.ld.
extern "C" uint8_t zelv_fw_data_begin[], zelv_fw_data_end[], zelv_fw_bss_begin[], zelv_fw_bss_end[];

namespace zelvtest {

namespace {

// The ranges hold the globals with the address sanitizer's red zones between
// them: they are copied by a loop the sanitizer does not instrument and that
// the compiler cannot turn into a (checked) library call.
__attribute__((no_sanitize("address"))) void copyBytes(uint8_t *to, const uint8_t *from, size_t n)
{
    volatile uint8_t *d = to;
    const volatile uint8_t *s = from;
    for (size_t i = 0; i < n; ++i)
        d[i] = s[i];
}

__attribute__((no_sanitize("address"))) void zeroBytes(uint8_t *to, size_t n)
{
    volatile uint8_t *d = to;
    for (size_t i = 0; i < n; ++i)
        d[i] = 0;
}

std::vector<uint8_t> dataNow()
{
    std::vector<uint8_t> v(firmwareDataBytes());
    copyBytes(v.data(), zelv_fw_data_begin, v.size());
    return v;
}

// The initialised data as loaded, taken before main, when no firmware code
// can have run yet (the firmware has no dynamic initialisation). A link
// without the firmware's ranges stops here rather than reset nothing.
struct Loaded {
    std::vector<uint8_t> data = dataNow();
    Loaded()
    {
        if (data.empty() || firmwareBssBytes() == 0) {
            std::fprintf(stderr, "the link did not gather the firmware's RAM (FirmwareState.ld)\n");
            std::abort();
        }
    }
};
const Loaded &loaded()
{
    static const Loaded l;
    return l;
}
[[maybe_unused]] const Loaded &g_atStart = loaded();

} // namespace

size_t firmwareDataBytes() { return static_cast<size_t>(zelv_fw_data_end - zelv_fw_data_begin); }
size_t firmwareBssBytes() { return static_cast<size_t>(zelv_fw_bss_end - zelv_fw_bss_begin); }

bool inFirmwareRam(const void *p, size_t n)
{
    auto within = [&](const uint8_t *begin, const uint8_t *end) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(begin),
                        e = reinterpret_cast<uintptr_t>(end);
        return a >= b && a <= e && n <= e - a;
    };
    return within(zelv_fw_data_begin, zelv_fw_data_end) || within(zelv_fw_bss_begin, zelv_fw_bss_end);
}

void resetFirmwareState()
{
    const std::vector<uint8_t> &d = loaded().data;
    copyBytes(zelv_fw_data_begin, d.data(), d.size());
    zeroBytes(zelv_fw_bss_begin, firmwareBssBytes());
}

FirmwareRam FirmwareRam::now()
{
    FirmwareRam r;
    r.data_ = dataNow();
    r.bss_.resize(firmwareBssBytes());
    copyBytes(r.bss_.data(), zelv_fw_bss_begin, r.bss_.size());
    return r;
}

void FirmwareRam::restore() const
{
    copyBytes(zelv_fw_data_begin, data_.data(), data_.size());
    copyBytes(zelv_fw_bss_begin, bss_.data(), bss_.size());
}

} // namespace zelvtest
