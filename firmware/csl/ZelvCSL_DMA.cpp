#include "ZelvCSL_DMA.h"

UINT32 ZelvCSL_FDmaGetFiFoBase(void)
{
    return ZELV_FDMA_FIFO_BASE;
}

/* Clear both channel statuses, publish both descriptors, start the main channel. */
void ZelvCSL_FDmaDescReqDsm(ZELV_DMA_DESC_s *pMainDmaReq, ZELV_DMA_DESC_s *pSpareDmaReq)
{
    ZELV_REG_WR(_pZelvFDMA_Reg->Main.Status, 0);
    ZELV_REG_WR(_pZelvFDMA_Reg->Spare.Status, 0);
    ZELV_REG_WR(_pZelvFDMA_Reg->MainDesc, (UINT32)(uintptr_t)pMainDmaReq);
    ZELV_REG_WR(_pZelvFDMA_Reg->SpareDesc, (UINT32)(uintptr_t)pSpareDmaReq);
    ZELV_REG_WR(_pZelvFDMA_Reg->Main.Ctrl, ZELV_DMA_CTRL_DESC_START);
}
