/* I2S service layer: hand the flash DMA request lines over at bring-up. */
#ifndef ZELV_RTSL_I2S_H
#define ZELV_RTSL_I2S_H

void ZelvRTSL_I2sEnableFdma(void);

#endif /* ZELV_RTSL_I2S_H */
