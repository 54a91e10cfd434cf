// The rig (SocRig.h) for the flash path: the access trace kept, the core clock
// recorded at 216 MHz, and helpers that run a page operation with the waits in
// the order the NAND manager uses.
#ifndef TESTS_SUPPORT_FLASHFIXTURE_H
#define TESTS_SUPPORT_FLASHFIXTURE_H

#include "SimL2c.h"
#include "SocRig.h"
#include "ZelvNAND_AFND1G08U3.h"
#include "ZelvRTSL_FIO.h"
#include "ZelvRTSL_NAND.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FlashFixture : zelvtest::SocRig {
    FlashFixture();

    // Configures the board's device (set-up and driver initialisation); true when the run went on.
    bool configure();
    // Reconfigures the chip model; fails the test on a bad configuration.
    void chip(const sim::NandConfig &cfg);
    using SocRig::chip;

    // Accesses recorded since index `from`, formatted, optionally only those in [lo, hi).
    std::vector<std::string> accesses(size_t from = 0, uint32_t lo = 0, uint32_t hi = 0xFFFFFFFFu, bool writesOnly = false);
    std::vector<std::string> writes(size_t from = 0, uint32_t lo = 0, uint32_t hi = 0xFFFFFFFFu)
    {
        return accesses(from, lo, hi, true);
    }
    size_t mark() { return soc.trace().accesses().size(); }
};

// Results of one page operation through the driver.
struct PageResult {
    int ecc = 0;        // ZelvRTSL_FioParseEccRpt (reads of areas 2-4 and every program)
    int fioDma = 0;     // ZelvRTSL_FioDmaParseStatus
    int fdma = 0;       // ZelvRTSL_FDmaParseStatus
    UINT32 status = 0;  // device status after a program
};

// Flash address of a page of this device: page number times 2048.
UINT32 pageAddr(UINT32 block, UINT32 page);

// Called inside a run. pMain/pSpare must be 32-byte aligned (the manager bounces otherwise).
PageResult readPages(UINT32 block, UINT32 page, UINT32 pages, UINT8 *pMain, UINT8 *pSpare, UINT32 Area);
PageResult programPages(UINT32 block, UINT32 page, UINT32 pages, UINT8 *pMain, UINT8 *pSpare, UINT32 Area);
UINT32 eraseBlock(UINT32 block);

std::string hex32(UINT32 v);
std::string W(UINT32 addr, UINT32 v);
std::string R(UINT32 addr, UINT32 v);

#endif
