/*
 * PLL coefficients: the output divider that keeps the VCO at or below
 * 800 MHz, and the integer multiplier nearest to the wanted VCO.
 */
#include "ZelvRTSL_PLL.h"

#define PLL_VCO_MAX_FREQ 800000000u

static void PLL_CalcIntProg(UINT32 RefFreq, UINT32 Freq, ZELV_PLL_COEFF_s *pCoeff)
{
    UINT32 Mult = ZelvRTSL_PllToUint32((double)Freq * (double)(pCoeff->Sout + 1) / (double)RefFreq + 0.5);
    pCoeff->IntProg = (UINT8)((Mult - 1u) & 0x7Fu);
}

/* A target of 0 divides as the processor's division by zero does: quotient 0. */
static UINT32 PLL_VcoRatio(UINT32 Freq)
{
    return Freq != 0 ? PLL_VCO_MAX_FREQ / Freq : 0;
}

int ZelvRTSL_CalculatePllCoeff(UINT32 RefFreq, UINT32 Freq, ZELV_PLL_COEFF_s *pCoeff)
{
    pCoeff->Sdiv = 0;
    pCoeff->Sout = (UINT8)((PLL_VcoRatio(Freq) - 1u) & 0xFu);
    PLL_CalcIntProg(RefFreq, Freq, pCoeff);
    return 0;
}

int ZelvRTSL_CalculateHdmiPllCoeff(UINT32 RefFreq, UINT32 Freq, ZELV_PLL_COEFF_s *pCoeff)
{
    pCoeff->Sdiv = 0;
    if (Freq >= PLL_VCO_MAX_FREQ)
        pCoeff->Sout = 0;
    else
        pCoeff->Sout = (UINT8)((PLL_VcoRatio(Freq) - 1u) & 0xFu);
    PLL_CalcIntProg(RefFreq, Freq, pCoeff);
    return 0;
}
