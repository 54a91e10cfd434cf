// The flash I/O controller (0xE0001000): the ECC and BCH switches, the flash
// address and byte count of a page transfer, whose DmaCtrl write with
// DmaEnable set starts it, its DMA status, the split-mode word and the ECC
// report of the last read.
//
// ECC report: EccFailed (bit 30) when some sector was uncorrectable,
// EccCorrected (bit 31) when some sector was corrected, and in bits 14-0 the
// transfer's index of the first uncorrectable sector, else of the first
// corrected one.
#ifndef SIM_SIMFIOCTRL_H
#define SIM_SIMFIOCTRL_H

#include "SimBus.h"

#include <cstdint>

namespace sim {

class FlashCtrl;

class FioCtrl final : public Device {
public:
    static constexpr uint32_t kBase = 0xE0001000u;
    static constexpr uint32_t kWindowSize = 0x100u;
    // Register offsets
    static constexpr uint32_t kCtrl = 0x00, kStatus = 0x04, kDmaCtrl = 0x80, kDmaAddr = 0x84, kDmaStatus = 0x8C,
                              kDsmCtrl = 0xA0, kEccRpt = 0xA4;
    // FioCtrl bits
    static constexpr uint32_t kCtrlEcc = 1u << 2, kCtrlBch8 = 1u << 5, kCtrlBch = 1u << 6;
    // DmaCtrl: enable (the start), direction (set: memory to flash), byte count
    static constexpr uint32_t kDmaEnable = 1u << 31, kDmaReadMem = 1u << 30, kDmaCountMask = 0x3FFFFFu;
    // DmaStatus bits
    static constexpr uint32_t kDmaDone = 1u << 24, kDmaAddrError = 1u << 25, kDmaReadError = 1u << 26;
    // DsmCtrl: split mode on, main jump (bits 7-4) and spare jump (bits 3-0) as powers of two
    static constexpr uint32_t kDsmSplit = 1u << 31;
    static constexpr int kDsmMainJumpShift = 4, kDsmSpareJumpShift = 0;
    static constexpr uint32_t kDsmJumpMask = 0xFu;
    // EccRpt bits
    static constexpr uint32_t kEccFailed = 1u << 30, kEccCorrected = 1u << 31, kEccBlockMask = 0x7FFFu;

    explicit FioCtrl(FlashCtrl &path);
    const char *name() const override { return "flash I/O controller"; }
    uint32_t read32(uint32_t off) override { return reg(off); }
    void write32(uint32_t off, uint32_t v) override;

    uint32_t reg(uint32_t off) const;
    // Sets a register without a write's effects (tests).
    void set(uint32_t off, uint32_t v);

    uint32_t ctrl() const { return ctrl_; }
    uint32_t dsmCtrl() const { return dsm_; }
    uint32_t dmaAddr() const { return dmaAddr_; }
    // DmaAddr was written since the last operation that used it.
    bool dmaAddrSet() const { return dmaAddrSet_; }
    // An operation uses DmaAddr: the next one needs a new write.
    void takeDmaAddr() { dmaAddrSet_ = false; }
    // The end of a page transfer.
    void finish(uint32_t dmaStatus, uint32_t eccRpt)
    {
        dmaStatus_ = dmaStatus;
        eccRpt_ = eccRpt;
    }

private:
    FlashCtrl &path_;
    uint32_t ctrl_ = 0, status_ = 0, dmaCtrl_ = 0, dmaAddr_ = 0, dmaStatus_ = 0, dsm_ = 0, eccRpt_ = 0;
    bool dmaAddrSet_ = false;
};

} // namespace sim

#endif
