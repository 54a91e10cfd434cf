/*
 * I2S block at 0xE001A000: only the bit-mux mode register, two of whose bits
 * hand the flash DMA request lines over.
 */
#ifndef ZELV_CSL_I2S_H
#define ZELV_CSL_I2S_H

#include "ZelvReg.h"
#include "ZelvTypes.h"

#define ZELV_I2S_REG_BASE 0xE001A000u

typedef union _ZELV_I2S_24BITMUX_MODE_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Multi24En:  1;  /* [0] */
        UINT32 FdmaBurst:  1;  /* [1] */
        UINT32 Reset_0:    1;  /* [2] */
        UINT32 DmaBootSel: 1;  /* [3] */
        UINT32 Reserved:   28; /* [31:4] */
    } Bits;
} ZELV_I2S_24BITMUX_MODE_REG_u;
ZELV_REG_UNION_CHECK(ZELV_I2S_24BITMUX_MODE_REG_u);

typedef struct _ZELV_I2S_REG_s_ {
    UINT32                       Reserved[20];  /* 0x00 */
    ZELV_I2S_24BITMUX_MODE_REG_u BitmuxMode24;  /* 0x50 */
} ZELV_I2S_REG_s;

static_assert(offsetof(ZELV_I2S_REG_s, BitmuxMode24) == 0x50, "");
static_assert(sizeof(ZELV_I2S_REG_s) == 0x54, "");

extern ZELV_I2S_REG_s *const pZelvI2S_Reg[1];

void ZelvCSL_I2sEnableFdma(ZELV_I2S_REG_s *pI2sReg);

#endif /* ZELV_CSL_I2S_H */
