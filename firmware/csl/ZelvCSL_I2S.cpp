#include "ZelvCSL_I2S.h"

ZELV_I2S_REG_s *const pZelvI2S_Reg[1] = {(ZELV_I2S_REG_s *)ZELV_I2S_REG_BASE};

/* Two separate read-modify-write cycles: FdmaBurst first, then DmaBootSel. */
void ZelvCSL_I2sEnableFdma(ZELV_I2S_REG_s *pI2sReg)
{
    ZELV_I2S_24BITMUX_MODE_REG_u Mode;

    Mode.Data = ZELV_REG_RD(pI2sReg->BitmuxMode24);
    Mode.Bits.FdmaBurst = 0;
    ZELV_REG_WR(pI2sReg->BitmuxMode24, Mode.Data);

    Mode.Data = ZELV_REG_RD(pI2sReg->BitmuxMode24);
    Mode.Bits.DmaBootSel = 0;
    ZELV_REG_WR(pI2sReg->BitmuxMode24, Mode.Data);
}
