/*
 * Flash DMA service layer: the wait for channel 0 and the verdict on the
 * copied channel statuses.
 */
#ifndef ZELV_RTSL_DMA_H
#define ZELV_RTSL_DMA_H

#include "ZelvTypes.h"

typedef struct _ZELV_DMA_CHAN_s_ {
    UINT32 Status;       /* main channel status, copied at the end of the last transfer */
    UINT32 SpareStatus;  /* spare channel status */
} ZELV_DMA_CHAN_s;

typedef struct _ZELV_RTSL_DMA_CTRL_s_ {
    ZELV_DMA_CHAN_s DmaChan[8];
} ZELV_RTSL_DMA_CTRL_s;

extern ZELV_RTSL_DMA_CTRL_s ZelvRTSL_DmaCtrl;

void ZelvRTSL_FDmaWaitInt(void);
int ZelvRTSL_FDmaParseStatus(void);

#endif /* ZELV_RTSL_DMA_H */
