#include "ZelvRTSL_DMA.h"

#include "ZelvCSL_DMA.h"
#include "ZelvReg.h"

ZELV_RTSL_DMA_CTRL_s ZelvRTSL_DmaCtrl;

/*
 * Waits for channel 0, then copies both channel statuses and leaves them
 * cleared: the main status is read between two clears, the spare status
 * before its clear. IrqStatus is never written.
 */
void ZelvRTSL_FDmaWaitInt(void)
{
    ZELV_DMA_IRQ_STATUS_REG_u Irq;
    ZELV_DMA_CHAN_s *pChan = &ZelvRTSL_DmaCtrl.DmaChan[ZELV_DMA_CHANNEL_FDMA];

    do {
        Irq.Data = ZELV_REG_RD(_pZelvFDMA_Reg->IrqStatus);
    } while (Irq.Bits.Channel0 == 0);

    ZELV_REG_WR(_pZelvFDMA_Reg->Main.Status, 0);
    pChan->Status = ZELV_REG_RD(_pZelvFDMA_Reg->Main.Status);
    ZELV_REG_WR(_pZelvFDMA_Reg->Main.Status, 0);
    pChan->SpareStatus = ZELV_REG_RD(_pZelvFDMA_Reg->Spare.Status);
    ZELV_REG_WR(_pZelvFDMA_Reg->Spare.Status, 0);
}

int ZelvRTSL_FDmaParseStatus(void)
{
    const ZELV_DMA_CHAN_s *pChan = &ZelvRTSL_DmaCtrl.DmaChan[ZELV_DMA_CHANNEL_FDMA];

    if (pChan->Status & ZELV_DMA_STATUS_ERROR_MASK)
        return -1;
    if (pChan->SpareStatus & ZELV_DMA_STATUS_ERROR_MASK)
        return -1;
    return 0;
}
