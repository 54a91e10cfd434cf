/*
 * Programming one PLL to a frequency, and the start-up clock setters.
 */
#include "ZelvRTSL_PLL.h"

#define PLL_POSTSCALER_MIN_FREQ 125000000u
#define PLL_POSTSCALER_MAX_DIV  16u

#define PLL_CTRL2_VIDEO  0x3F710000u   /* HDMI and LCD PLLs */
#define PLL_CTRL2_OTHER  0x3F770000u
#define PLL_CTRL3_FRAC   0x00069300u
#define PLL_CTRL3_INT    0x00068300u

#define CORE_CLK_MAX   396000000u
#define IDSP_CLK_MAX   504000000u
#define CORTEX_CLK_MAX 800000000u

int ZelvRTSL_PllSetFreq(int PllIdx, UINT32 Freq)
{
    ZELV_PLL_REGS_VAL_s CurRegs, NewRegs;
    ZELV_PLL_COEFF_s Coeff;
    UINT32 RefFreq, PostDiv, RefMul;
    INT32 IntFreq, Diff, Fraction;
    double Delta;
    int Rval;

    if (Freq == 0) {
        (void)ZelvCSL_PllPowerDown(PllIdx);
        ZelvClkDomainCtrl.fPllVcoFreq[PllIdx] = 0.0f;
        ZelvClkDomainCtrl.PllOutClkFreq[PllIdx] = 0;
        return 0;
    }

    Delta = (double)Freq - (double)ZelvClkDomainCtrl.PllOutClkFreq[PllIdx];
    if (Delta < 2.0 && Delta > -2.0)
        return 0;

    (void)ZelvCSL_PllGetRegsVal(PllIdx, &CurRegs);
    NewRegs = CurRegs;

    RefFreq = ZelvClkDomainCtrl.PllRefFreq[PllIdx] / (UINT32)(CurRegs.Prescaler.Bits.IntDivValue + 1);

    if (PllIdx == ZELV_PLL_HDMI || PllIdx == ZELV_PLL_SD) {
        PostDiv = 1;
        Rval = ZelvRTSL_CalculateHdmiPllCoeff(RefFreq, Freq, &Coeff);
    } else {
        PostDiv = (Freq + (PLL_POSTSCALER_MIN_FREQ - 1u)) / Freq;
        if (PostDiv > PLL_POSTSCALER_MAX_DIV)
            PostDiv = PLL_POSTSCALER_MAX_DIV;
        /* The sum wraps for requests within 125 MHz of 2^32 Hz: no division then. */
        if (PostDiv == 0)
            PostDiv = 1;
        Rval = ZelvRTSL_CalculatePllCoeff(RefFreq, Freq * PostDiv, &Coeff);
    }
    if (Rval != 0)
        return -1;

    NewRegs.Ctrl.Bits.IntProg = Coeff.IntProg;
    NewRegs.Ctrl.Bits.Sdiv = Coeff.Sdiv;
    NewRegs.Ctrl.Bits.Sout = Coeff.Sout;
    NewRegs.Ctrl.Bits.PowerDown = 0;
    NewRegs.Ctrl.Bits.ForcePllLock = 1;
    NewRegs.Postscaler.Bits.IntDivValue = PostDiv - 1u;

    IntFreq = ZelvRTSL_PllToInt32((double)RefFreq * (double)(Coeff.IntProg + 1) * (double)(Coeff.Sdiv + 1) /
                                      ((double)(Coeff.Sout + 1) * (double)PostDiv) + 0.5);
    Diff = (INT32)(Freq - (UINT32)IntFreq);
    if (Diff == 0) {
        Fraction = 0;
    } else {
        RefMul = RefFreq * (UINT32)(Coeff.Sdiv + 1);
        Fraction = ZelvRTSL_PllToInt32((double)Diff * (double)(Coeff.Sout + 1) * (double)PostDiv / (double)RefMul *
                                       4294967296.0);
    }
    NewRegs.Fraction = Fraction;

    NewRegs.Ctrl2.Data = (PllIdx == ZELV_PLL_HDMI || PllIdx == ZELV_PLL_VOUT_LCD) ? PLL_CTRL2_VIDEO : PLL_CTRL2_OTHER;

    if (CurRegs.Ctrl.Bits.FractionalMode) {
        NewRegs.Ctrl3.Data = PLL_CTRL3_FRAC;
    } else {
        NewRegs.Ctrl3.Data = PLL_CTRL3_INT;
        /* Integer mode: these two never run below the request. */
        if ((PllIdx == ZELV_PLL_IDSP || PllIdx == ZELV_PLL_CORE) && Fraction > 0)
            NewRegs.Ctrl.Bits.IntProg = (NewRegs.Ctrl.Bits.IntProg + 1u) & 0x7Fu;
    }

    return ZelvCSL_PllSetRegsVal(PllIdx, &CurRegs, &NewRegs);
}

int ZelvRTSL_PllSetCoreClk(UINT32 Freq)
{
    if (Freq > CORE_CLK_MAX)
        Freq = CORE_CLK_MAX;
    (void)ZelvRTSL_PllSetFreq(ZELV_PLL_CORE, 2u * Freq);
    (void)PLL_GetCoreClkFreq();
    return 0;
}

int ZelvRTSL_PllSetIdspClk(UINT32 Freq)
{
    if (Freq > IDSP_CLK_MAX)
        Freq = IDSP_CLK_MAX;
    (void)ZelvRTSL_PllSetFreq(ZELV_PLL_IDSP, Freq);
    (void)PLL_GetIdspClkFreq();
    return 0;
}

int ZelvRTSL_PllSetCortexClk(UINT32 Freq)
{
    if (Freq > CORTEX_CLK_MAX)
        Freq = CORTEX_CLK_MAX;
    (void)ZelvRTSL_PllSetFreq(ZELV_PLL_CORTEX, Freq);
    (void)PLL_GetCortexClkFreq();
    return 0;
}
