// The flash DMA engine (0xE0012000): channel 0's main and spare halves in
// descriptor mode, their descriptor addresses, the split-mode word and the
// channel's interrupt status. Main.Ctrl with Enable and DescMode set arms
// the channel for the next page transfer; the transfer reads the two
// descriptors and reports into their status words and the channel's.
#ifndef SIM_SIMFLASHDMA_H
#define SIM_SIMFLASHDMA_H

#include "SimBus.h"

#include <cstdint>

namespace sim {

class FlashCtrl;

// A descriptor in memory, as the engine reads it.
struct FlashDmaDesc {
    uint32_t src, dest, next, status, size, ctrl;
};
static_assert(sizeof(FlashDmaDesc) == 24, "descriptor layout");

class FlashDma final : public Device {
public:
    static constexpr uint32_t kBase = 0xE0012000u;
    static constexpr uint32_t kWindowSize = 0x400u;
    // Register offsets
    static constexpr uint32_t kSpareCount = 0x200, kSpareSrc = 0x204, kSpareDest = 0x208, kSpareStatus = 0x20C,
                              kSpareDesc = 0x280, kMainCtrl = 0x300, kMainSrc = 0x304, kMainDest = 0x308,
                              kMainStatus = 0x30C, kMainDesc = 0x380, kDsmCtrl = 0x3A0, kIrqStatus = 0x3F0;
    // Main.Ctrl bits
    static constexpr uint32_t kChEnable = 1u << 31, kChDescMode = 1u << 30;
    // Channel status bits, above the byte count
    static constexpr uint32_t kChDone = 1u << 22, kChBusError = 1u << 25, kChDescDone = 1u << 27,
                              kChCountMask = 0x3FFFFFu;
    // Descriptor control: the direction
    static constexpr uint32_t kDescReadMem = 1u << 22, kDescWriteMem = 1u << 23;
    // IrqStatus bit 0: channel 0
    static constexpr uint32_t kIrqChannel0 = 1u;

    explicit FlashDma(FlashCtrl &path);
    const char *name() const override { return "flash DMA engine"; }
    uint32_t read32(uint32_t off) override;
    void write32(uint32_t off, uint32_t v) override;

    uint32_t reg(uint32_t off) const;

    uint32_t mainDesc() const { return mainDesc_; }
    uint32_t spareDesc() const { return spareDesc_; }
    uint32_t dsmCtrl() const { return dsm_; }
    // Main.Ctrl started the channel since the last transfer.
    bool armed() const { return armed_; }
    // A transfer takes the channel: the next one needs a new start.
    void disarm() { armed_ = false; }
    // A transfer ran: the channel's status words, and its interrupt.
    void finish(uint32_t mainStatus, uint32_t spareStatus)
    {
        mainStatus_ = mainStatus;
        spareStatus_ = spareStatus;
        irqPending_ = true;
    }

private:
    FlashCtrl &path_;
    uint32_t mainCtrl_ = 0, mainSrc_ = 0, mainDest_ = 0, mainStatus_ = 0, mainDesc_ = 0;
    uint32_t spareCount_ = 0, spareSrc_ = 0, spareDest_ = 0, spareStatus_ = 0, spareDesc_ = 0;
    uint32_t dsm_ = 0;
    bool armed_ = false, irqPending_ = false;
};

} // namespace sim

#endif
