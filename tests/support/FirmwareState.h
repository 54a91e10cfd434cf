// The firmware's RAM, for host programs that run the firmware more than once
// in one process (the tests, the fuzzers). The link gathers every writable
// global of the firmware libraries in one data and one bss range
// (FirmwareState.ld), so a reset covers every global the firmware has,
// without a list of them.
#ifndef TESTS_SUPPORT_FIRMWARESTATE_H
#define TESTS_SUPPORT_FIRMWARESTATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvtest {

// Every firmware global back to its value at power-on: initialised data as
// the program was loaded, the rest zero.
void resetFirmwareState();

// The firmware's RAM at one moment, to return to later.
class FirmwareRam {
public:
    // Takes the firmware's RAM as it is now.
    static FirmwareRam now();
    // Puts it back.
    void restore() const;

private:
    std::vector<uint8_t> data_, bss_;
};

// Bytes the firmware's globals take: initialised, zero-initialised.
size_t firmwareDataBytes();
size_t firmwareBssBytes();
// Whether [p, p + n) lies in what a reset covers.
bool inFirmwareRam(const void *p, size_t n);

} // namespace zelvtest

#endif
