#include "ZelvRTSL_I2S.h"

#include "ZelvCSL_I2S.h"

void ZelvRTSL_I2sEnableFdma(void)
{
    ZelvCSL_I2sEnableFdma(pZelvI2S_Reg[0]);
}
