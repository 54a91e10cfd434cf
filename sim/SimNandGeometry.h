// The NAND chip's description: its geometry, its ID bytes and how long its
// array takes for each operation.
#ifndef SIM_SIMNANDGEOMETRY_H
#define SIM_SIMNANDGEOMETRY_H

#include <cstdint>

namespace sim {

// How long the chip's array is busy after the command that starts an
// operation, in nanoseconds. The bus cycles around it come from the NAND
// controller's timing registers.
struct NandArrayTimes {
    uint32_t pageReadNs = 25000;       // tR
    uint32_t pageProgramNs = 200000;   // tPROG
    uint32_t blockEraseNs = 2000000;   // tBERS
    uint32_t resetNs = 5000;           // tRST
};

// The chip description. Default: the board's 1 Gbit part, 1024 blocks of 64
// pages of 2048 + 64 bytes, 4-byte ID 9B F1 00 1D, the array times above.
struct NandGeometry {
    uint32_t blocks = 1024;
    uint32_t pagesPerBlock = 64;
    uint32_t mainBytes = 2048;
    uint32_t spareBytes = 64;
    uint8_t id[5] = {0x9B, 0xF1, 0x00, 0x1D, 0x00};
    NandArrayTimes times;

    uint32_t pageBytes() const { return mainBytes + spareBytes; }
    uint32_t pages() const { return blocks * pagesPerBlock; }
    uint32_t sectorsPerPage() const { return mainBytes / 512; }
    uint64_t imageBytes() const { return uint64_t(pages()) * pageBytes(); }
};

} // namespace sim

#endif
