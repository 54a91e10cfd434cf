/*
 * Models the flash DMA channel as registers plus two flags, armed_ and irqPending_. The driver
 * writes both descriptor addresses and then Main.Ctrl, which arms the channel. finish() raises the
 * interrupt after a transfer, and clearing both status words drops it. IrqStatus shows it once the
 * clock reaches the shared doneAt().
 */
#include "SimFlashDma.h"

#include "SimFio.h"
#include "Soc.h"

namespace sim {

// The spare channel's four words and descriptor address, the main
// channel's, DsmCtrl and the interrupt status (read-only).
static constexpr RegSpan kFdmaRegs[] = {{0x200, 4, false}, {0x280, 1, false}, {0x300, 4, false},
                                        {0x380, 1, false}, {0x3A0, 1, false}, {0x3F0, 1, true}};

FlashDma::FlashDma(FlashCtrl &path) : Device(kFdmaRegs), path_(path) {}

uint32_t FlashDma::reg(uint32_t off) const
{
    switch (off) {
    case kSpareCount: return spareCount_;
    case kSpareSrc: return spareSrc_;
    case kSpareDest: return spareDest_;
    case kSpareStatus: return spareStatus_;
    case kSpareDesc: return spareDesc_;
    case kMainCtrl: return mainCtrl_;
    case kMainSrc: return mainSrc_;
    case kMainDest: return mainDest_;
    case kMainStatus: return mainStatus_;
    case kMainDesc: return mainDesc_;
    case kDsmCtrl: return dsm_;
    // Reports the flag at the present clock without waiting or using up a busy poll, unlike
    // read32.
    case kIrqStatus: return irqPending_ && path_.soc().clock().now() >= path_.doneAt() ? kIrqChannel0 : 0u;
    default: return 0;
    }
}

uint32_t FlashDma::read32(uint32_t off)
{
    if (off != kIrqStatus)
        return reg(off);
    // Without a pending interrupt there is no end to wait for, so the clock stays where it is.
    if (irqPending_)
        path_.waitDone();
    // busy() comes first so that a busy poll is used up whatever irqPending_ holds. With two busy
    // polls set, two reads return 0 and the third returns 1.
    bool pending = !path_.busy() && irqPending_;
    path_.polled(!pending && !path_.busyPending(), "flash DMA channel 0 interrupt status");
    return pending ? kIrqChannel0 : 0u;
}

void FlashDma::write32(uint32_t off, uint32_t v)
{
    path_.wrote();
    switch (off) {
    case kSpareCount: spareCount_ = v; return;
    case kSpareSrc: spareSrc_ = v; return;
    case kSpareDest: spareDest_ = v; return;
    case kSpareStatus:
    case kMainStatus:
        (off == kMainStatus ? mainStatus_ : spareStatus_) = v;
        // The channel's interrupt drops once both status registers are clear.
        if (mainStatus_ == 0 && spareStatus_ == 0)
            irqPending_ = false;
        return;
    case kSpareDesc: spareDesc_ = v; return;
    case kMainDesc: mainDesc_ = v; return;
    case kMainSrc: mainSrc_ = v; return;
    case kMainDest: mainDest_ = v; return;
    case kDsmCtrl: dsm_ = v; return;
    case kMainCtrl:
        mainCtrl_ = v;
        if (v & kChEnable) {
            if (!(v & kChDescMode)) {
                path_.error("flash DMA started without descriptor mode (Main.Ctrl 0x%08X)", v);
                return;
            }
            // Address 0 stands for a descriptor address not yet written, so both must precede the
            // start.
            if (mainDesc_ == 0 || spareDesc_ == 0) {
                path_.error("flash DMA started without both descriptor addresses");
                return;
            }
            armed_ = true;
        }
        return;
    default: return;
    }
}

} // namespace sim
