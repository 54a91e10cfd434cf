/*
 * Clock read-back, getters, reference set-up and initialisation.
 */
#include "ZelvRTSL_PLL.h"

#include <string.h>

#include "ZelvCSL_PWC.h"
#include "ZelvCSL_RTC.h"

#define ZELV_DEFAULT_REF_FREQ 24000000u

ZELV_CLK_DOMAIN_CTRL_s ZelvClkDomainCtrl = {
    ZELV_DEFAULT_REF_FREQ,
    {ZELV_DEFAULT_REF_FREQ, ZELV_DEFAULT_REF_FREQ, ZELV_DEFAULT_REF_FREQ, ZELV_DEFAULT_REF_FREQ,
     ZELV_DEFAULT_REF_FREQ, ZELV_DEFAULT_REF_FREQ, ZELV_DEFAULT_REF_FREQ, ZELV_DEFAULT_REF_FREQ,
     ZELV_DEFAULT_REF_FREQ, ZELV_DEFAULT_REF_FREQ},
    {0},
    {0, 0, 0, 0, 0, {0}},
    {0},
};

const ZELV_PLL_GET_CLK_FREQ_f PLL_GetPllOutClkFreqTable[ZELV_NUM_PLL_CLK_GETTER] = {
    PLL_GetVoutTvClkFreq,
    PLL_GetVoutLcdClkFreq,
    PLL_GetSdClkFreq,
    PLL_GetHdmiClkFreq,
    PLL_GetAudioClkFreq,
    PLL_GetSensorClkFreq,
    PLL_GetIdspClkFreq,
    PLL_GetDdrioClkFreq,
    PLL_GetCoreClkFreq,
    PLL_GetCortexClkFreq,
    PLL_GetEnetClkFreq,
};

UINT32 PLL_GetPllFreq(int PllIdx)
{
    ZELV_PLL_REGS_VAL_s Regs;
    double Mult, Vco;
    UINT32 RefMul;

    (void)ZelvCSL_PllGetRegsVal(PllIdx, &Regs);
    if (Regs.Ctrl.Bits.ForcePllReset || Regs.Ctrl.Bits.PowerDown)
        return 0;
    if (Regs.Ctrl.Bits.Bypass)
        return ZelvClkDomainCtrl.PllRefFreq[PllIdx];

    RefMul = ZelvClkDomainCtrl.PllRefFreq[PllIdx] * (UINT32)(Regs.Ctrl.Bits.Sdiv + 1);
    Mult = (double)(Regs.Ctrl.Bits.IntProg + 1);
    if (Regs.Ctrl.Bits.FractionalMode && Regs.Fraction != 0)
        Mult += (double)Regs.Fraction / 4294967296.0;
    Vco = (double)RefMul * Mult / (double)(Regs.Prescaler.Bits.IntDivValue + 1);
    ZelvClkDomainCtrl.fPllVcoFreq[PllIdx] = (float)Vco;
    return ZelvRTSL_PllToUint32(
        Vco / ((double)(Regs.Ctrl.Bits.Sout + 1) * (double)(Regs.Postscaler.Bits.IntDivValue + 1)) + 0.5);
}

/* Reference of a PLL that may run from an external source. */
static UINT32 PLL_SelectRef(volatile ZELV_CLK_REF_EXTERNAL_REG_u *pRefSel, volatile ZELV_USE_EXTERNAL_VIN_CLK_REG_u *pSrc)
{
    ZELV_CLK_REF_EXTERNAL_REG_u RefSel;
    ZELV_USE_EXTERNAL_VIN_CLK_REG_u Src;

    RefSel.Data = ZelvReg_Read32(pRefSel);
    if (!RefSel.Bits.ClkRefSel)
        return ZelvClkDomainCtrl.ClkRefFreq;
    Src.Data = ZelvReg_Read32(pSrc);
    return ZelvClkDomainCtrl.ExtClkConfig.VaSrcClkFreq[Src.Bits.ExtClkSrcFromVIN];
}

static UINT32 PLL_Record(int PllIdx, UINT32 Freq)
{
    ZelvClkDomainCtrl.PllOutClkFreq[PllIdx] = Freq;
    return Freq;
}

UINT32 PLL_GetVoutTvClkFreq(void)
{
    ZelvClkDomainCtrl.PllRefFreq[ZELV_PLL_HDMI] =
        PLL_SelectRef(&pZelvRCT_Reg->HdmiRefClkCtrl, &pZelvRCT_Reg->VoutTvRefClkCtrl1);
    return PLL_Record(ZELV_PLL_HDMI, PLL_GetPllFreq(ZELV_PLL_HDMI) / 10u);
}

UINT32 PLL_GetVoutLcdClkFreq(void)
{
    ZELV_USE_COMMON_VO_CLOCK_REG_u Common;

    Common.Data = ZELV_REG_RD(pZelvRCT_Reg->VoutLcdUseVoutTvClk);
    if (Common.Bits.UseCommonVOClk)
        return PLL_Record(ZELV_PLL_VOUT_LCD, ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_HDMI]);
    ZelvClkDomainCtrl.PllRefFreq[ZELV_PLL_VOUT_LCD] =
        PLL_SelectRef(&pZelvRCT_Reg->VoutLcdRefClkCtrl0, &pZelvRCT_Reg->VoutLcdRefClkCtrl1);
    return PLL_Record(ZELV_PLL_VOUT_LCD, PLL_GetPllFreq(ZELV_PLL_VOUT_LCD));
}

UINT32 PLL_GetSdClkFreq(void) { return PLL_Record(ZELV_PLL_SD, PLL_GetPllFreq(ZELV_PLL_SD)); }

UINT32 PLL_GetHdmiClkFreq(void)
{
    ZelvClkDomainCtrl.PllRefFreq[ZELV_PLL_HDMI] = ZelvClkDomainCtrl.ClkRefFreq;
    return PLL_Record(ZELV_PLL_HDMI, PLL_GetPllFreq(ZELV_PLL_HDMI));
}

UINT32 PLL_GetAudioClkFreq(void)
{
    ZELV_USE_EXTERNAL_CLK_REG_u Ext;
    UINT32 Freq;

    ZelvClkDomainCtrl.PllRefFreq[ZELV_PLL_AUDIO] =
        PLL_SelectRef(&pZelvRCT_Reg->AudioRefClkCtrl0, &pZelvRCT_Reg->AudioRefClkCtrl1);
    Freq = PLL_GetPllFreq(ZELV_PLL_AUDIO);
    Ext.Data = ZELV_REG_RD(pZelvRCT_Reg->AudioExtClkCtrl);
    if (Ext.Bits.ExtClkSrc)
        Freq = ZelvClkDomainCtrl.ExtClkConfig.AudioFreq;
    return PLL_Record(ZELV_PLL_AUDIO, Freq);
}

UINT32 PLL_GetSensorClkFreq(void) { return PLL_Record(ZELV_PLL_SENSOR, PLL_GetPllFreq(ZELV_PLL_SENSOR)); }
UINT32 PLL_GetIdspClkFreq(void) { return PLL_Record(ZELV_PLL_IDSP, PLL_GetPllFreq(ZELV_PLL_IDSP)); }
UINT32 PLL_GetDdrioClkFreq(void) { return PLL_Record(ZELV_PLL_DDRIO, PLL_GetPllFreq(ZELV_PLL_DDRIO)); }
UINT32 PLL_GetCoreClkFreq(void) { return PLL_Record(ZELV_PLL_CORE, PLL_GetPllFreq(ZELV_PLL_CORE)); }

UINT32 PLL_GetCortexClkFreq(void)
{
    UINT32 Freq = PLL_Record(ZELV_PLL_CORTEX, PLL_GetPllFreq(ZELV_PLL_CORTEX));
    ZelvCSL_PwcSetDelayTime(Freq);
    ZelvCSL_RtcSetDelayTime(Freq);
    return Freq;
}

UINT32 PLL_GetEnetClkFreq(void) { return PLL_Record(ZELV_PLL_ENET, PLL_GetPllFreq(ZELV_PLL_ENET)); }

int ZelvRTSL_PllSetClkRef(UINT32 RefFreq)
{
    int i;

    if (RefFreq != ZelvClkDomainCtrl.ClkRefFreq) {
        ZelvClkDomainCtrl.ClkRefFreq = RefFreq;
        for (i = 0; i < ZELV_NUM_PLL; i++)
            ZelvClkDomainCtrl.PllRefFreq[i] = RefFreq;
    }
    for (i = 0; i < ZELV_NUM_PLL_CLK_GETTER; i++)
        (void)PLL_GetPllOutClkFreqTable[i]();
    return 0;
}

static void PLL_SetFractionalMode(volatile ZELV_PLL_CTRL_REG_u *pCtrl, UINT32 On)
{
    ZELV_PLL_CTRL_REG_u Ctrl;
    Ctrl.Data = ZelvReg_Read32(pCtrl);
    Ctrl.Bits.FractionalMode = On;
    ZelvReg_Write32(pCtrl, Ctrl.Data);
}

int ZelvRTSL_PllInit(UINT32 RefFreq, ZELV_PLL_EXT_CLK_CONFIG_s *pExtClkConfig)
{
    if (pExtClkConfig != NULL)
        memmove(&ZelvClkDomainCtrl.ExtClkConfig, pExtClkConfig, sizeof(ZELV_PLL_EXT_CLK_CONFIG_s));

    /* Integer mode */
    PLL_SetFractionalMode(&pZelvRCT_Reg->CortexCtrl, 0);
    PLL_SetFractionalMode(&pZelvRCT_Reg->CoreCtrl, 0);
    PLL_SetFractionalMode(&pZelvRCT_Reg->DdrCtrl, 0);
    PLL_SetFractionalMode(&pZelvRCT_Reg->IdspCtrl, 0);
    PLL_SetFractionalMode(&pZelvRCT_Reg->SdCtrl, 0);
    /* Fractional mode */
    PLL_SetFractionalMode(&pZelvRCT_Reg->AudioCtrl, 1);
    PLL_SetFractionalMode(&pZelvRCT_Reg->EnetCtrl, 1);
    PLL_SetFractionalMode(&pZelvRCT_Reg->SensorCtrl, 1);
    PLL_SetFractionalMode(&pZelvRCT_Reg->HdmiCtrl, 1);
    PLL_SetFractionalMode(&pZelvRCT_Reg->VoutLcdCtrl, 1);

    return ZelvRTSL_PllSetClkRef(RefFreq);
}
