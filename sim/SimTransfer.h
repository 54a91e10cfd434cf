// The page transfer engine of the flash path: a DmaCtrl write with DmaEnable
// set moves whole pages between memory and the chip, the main bytes and the
// spare bytes of each through their own flash DMA descriptor.
//
// It runs in steps: the set-up of the FIO, the NAND controller and the flash
// DMA engine is checked and turned into a plan (or refused as a model
// error), the pages are read or programmed, then the completion reports into
// the blocks' status registers and the descriptors' status words.
//
// With FioCtrl Ecc and Bch set, a program fills every sector's parity into
// the spare bytes it writes and a read corrects what the code can.
#ifndef SIM_SIMTRANSFER_H
#define SIM_SIMTRANSFER_H

#include "SimFaults.h"
#include "SimFlashDma.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

class FlashCtrl;

// One page transfer as the model ran it. Its pages and lengths are those of
// the request: a program that stops at a failing page sends the pages up to
// that one only.
struct FlashTransfer {
    bool program = false;
    uint32_t page = 0;        // first page
    uint32_t pages = 0;       // pages asked for
    uint32_t mainAddr = 0;    // memory side of the main descriptor
    uint32_t spareAddr = 0;
    uint32_t mainLen = 0;
    uint32_t spareLen = 0;
    int eccBits = 0;          // 0: ECC off, else 6 or 8
    uint32_t eccRpt = 0;
    uint64_t traceIndex = 0;  // trace count at the DmaCtrl write
    uint64_t cacheOpIndex = 0;// CPU cache operations before it
};

class TransferEngine {
public:
    explicit TransferEngine(FlashCtrl &path) : path_(path) {}
    // Runs the transfer a DmaCtrl write of this value starts.
    void start(uint32_t dmaCtrl);

private:
    // A transfer the blocks accept, as the descriptors and registers give it.
    struct Plan {
        bool program = false;
        uint32_t page = 0, pages = 0;
        uint32_t mainMem = 0, spareMem = 0;   // memory side of the descriptors
        uint32_t mainLen = 0, spareLen = 0;
        int eccBits = 0;
        FlashDmaDesc main{}, spare{};
    };
    // What the sectors' decoding found (transfer indexes of the sectors, -1: none).
    struct EccScan {
        int firstBad = -1, firstCorrected = -1;
    };

    // Bus time of one page: the command and address cycles, the data cycles.
    struct PageBus {
        uint64_t cmdAddrPs, dataPs;
    };
    PageBus pageBus(bool program) const;

    // The plan of the transfer a DmaCtrl write starts, in three steps that
    // each refuse what they check as a model error: the blocks' set-up, the
    // descriptors, the pages' place on the chip.
    std::optional<Plan> plan(uint32_t dmaCtrl);
    bool checkSetup();
    bool readDescriptors(uint32_t dmaCtrl, Plan &p);
    bool placePages(Plan &p);
    bool readPages(const Plan &p, EccScan &ecc);
    bool programPages(const Plan &p, bool &failed);
    void complete(const Plan &p, const EccScan &ecc, bool failed, const DmaFault *fault);

    FlashCtrl &path_;
    std::vector<uint8_t> page_;   // one raw page on its way through the controller
};

} // namespace sim

#endif
