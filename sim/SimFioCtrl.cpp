/*
 * Stores the flash I/O registers and starts a page transfer from inside the DmaCtrl write that
 * carries the enable bit, with DmaAddr expected to have been written beforehand.
 */
#include "SimFioCtrl.h"

#include "SimFio.h"

namespace sim {

// FioCtrl, FioStatus, DmaCtrl, DmaAddr, DmaStatus, DsmCtrl, EccRpt.
static constexpr RegSpan kFioRegs[] = {{0x00, 2, false}, {0x80, 2, false}, {0x8C, 1, false}, {0xA0, 2, false}};

FioCtrl::FioCtrl(FlashCtrl &path) : Device(kFioRegs), path_(path) {}

uint32_t FioCtrl::reg(uint32_t off) const
{
    switch (off) {
    case kCtrl: return ctrl_;
    case kStatus: return status_;
    case kDmaCtrl: return dmaCtrl_;
    case kDmaAddr: return dmaAddr_;
    case kDmaStatus: return dmaStatus_;
    case kDsmCtrl: return dsm_;
    case kEccRpt: return eccRpt_;
    default: return 0;
    }
}

void FioCtrl::set(uint32_t off, uint32_t v)
{
    // DmaCtrl, DmaAddr and the status register land in default and stay as they are, so a transfer
    // cannot be started here.
    switch (off) {
    case kCtrl: ctrl_ = v; break;
    case kDmaStatus: dmaStatus_ = v; break;
    case kDsmCtrl: dsm_ = v; break;
    case kEccRpt: eccRpt_ = v; break;
    default: break;
    }
}

void FioCtrl::write32(uint32_t off, uint32_t v)
{
    path_.wrote();
    switch (off) {
    case kCtrl: ctrl_ = v; return;
    case kStatus: status_ = v; return;
    case kDmaCtrl:
        dmaCtrl_ = v;
        if (v & kDmaEnable)
            path_.transfer(v);
        return;
    case kDmaAddr:
        dmaAddr_ = v;
        // A flag marks the write because the value cannot: 0 is also the value before the first
        // write, and the same address may be written again.
        dmaAddrSet_ = true;
        return;
    case kDmaStatus: dmaStatus_ = v; return;
    case kDsmCtrl: dsm_ = v; return;
    case kEccRpt: eccRpt_ = v; return;
    default: return;
    }
}

} // namespace sim
