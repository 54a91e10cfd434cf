/*
 * PLL register layer: reads and writes the six registers of one PLL through
 * the address table, with the fixed write sequence and its busy count-downs.
 */
#include "ZelvCSL_PLL.h"

#define RCT_ADDR(member) (ZELV_RCT_REG_BASE + (UINT32)offsetof(ZELV_RCT_REG_s, member))

const UINT32 PllCtrlRegsAddrTable[ZELV_NUM_PLL][ZELV_NUM_PLL_REG] = {
    /* ZELV_PLL_VOUT_LCD */
    {RCT_ADDR(VoutLcdCtrl), RCT_ADDR(VoutLcdCtrl2), RCT_ADDR(VoutLcdCtrl3), RCT_ADDR(VoutLcdFraction),
     RCT_ADDR(VoutLcdPrescaler), RCT_ADDR(VoutLcdPostscaler)},
    /* ZELV_PLL_SD */
    {RCT_ADDR(SdCtrl), RCT_ADDR(SdCtrl2), RCT_ADDR(SdCtrl3), RCT_ADDR(SdFraction), 0, 0},
    /* ZELV_PLL_SENSOR */
    {RCT_ADDR(SensorCtrl), RCT_ADDR(SensorCtrl2), RCT_ADDR(SensorCtrl3), RCT_ADDR(SensorFraction),
     RCT_ADDR(SensorPrescaler), RCT_ADDR(SensorPostscaler)},
    /* ZELV_PLL_IDSP */
    {RCT_ADDR(IdspCtrl), RCT_ADDR(IdspCtrl2), RCT_ADDR(IdspCtrl3), RCT_ADDR(IdspFraction), 0,
     RCT_ADDR(IdspPostscaler)},
    /* ZELV_PLL_DDRIO */
    {RCT_ADDR(DdrCtrl), RCT_ADDR(DdrCtrl2), RCT_ADDR(DdrCtrl3), RCT_ADDR(DdrFraction), 0, 0},
    /* ZELV_PLL_CORE */
    {RCT_ADDR(CoreCtrl), RCT_ADDR(CoreCtrl2), RCT_ADDR(CoreCtrl3), RCT_ADDR(CoreFraction), 0, 0},
    /* ZELV_PLL_AUDIO */
    {RCT_ADDR(AudioCtrl), RCT_ADDR(AudioCtrl2), RCT_ADDR(AudioCtrl3), RCT_ADDR(AudioFraction),
     RCT_ADDR(AudioPrescaler), RCT_ADDR(AudioPostscaler)},
    /* ZELV_PLL_HDMI */
    {RCT_ADDR(HdmiCtrl), RCT_ADDR(HdmiCtrl2), RCT_ADDR(HdmiCtrl3), RCT_ADDR(HdmiFraction),
     RCT_ADDR(HdmiPrescaler), 0},
    /* ZELV_PLL_CORTEX */
    {RCT_ADDR(CortexCtrl), RCT_ADDR(CortexCtrl2), RCT_ADDR(CortexCtrl3), RCT_ADDR(CortexFraction), 0, 0},
    /* ZELV_PLL_ENET */
    {RCT_ADDR(EnetCtrl), RCT_ADDR(EnetCtrl2), RCT_ADDR(EnetCtrl3), RCT_ADDR(EnetFraction), 0,
     RCT_ADDR(EnetPostscaler)},
};

#define PLL_DELAY_STEP 0xFFFu   /* between the steps of the write sequence */
#define PLL_DELAY_END  40000u   /* at the end of the write sequence */

/* Busy count-down; every pass is a real memory access. */
static void PLL_Delay(UINT32 Count)
{
    volatile UINT32 Counter = Count;
    while (Counter != 0)
        Counter = Counter - 1;
}

static inline volatile void *PLL_Reg(int PllIdx, int RegIdx)
{
    return (volatile void *)(uintptr_t)PllCtrlRegsAddrTable[PllIdx][RegIdx];
}

static inline int PLL_HasReg(int PllIdx, int RegIdx)
{
    return PllCtrlRegsAddrTable[PllIdx][RegIdx] != 0;
}

/* Store one word of the image into its register, when the PLL has it. */
static void PLL_WriteReg(int PllIdx, int RegIdx, UINT32 Value)
{
    if (PLL_HasReg(PllIdx, RegIdx))
        ZelvReg_Write32(PLL_Reg(PllIdx, RegIdx), Value);
}

int ZelvCSL_PllGetRegsVal(int PllIdx, ZELV_PLL_REGS_VAL_s *pRegsVal)
{
    pRegsVal->Ctrl.Data = ZelvReg_Read32(PLL_Reg(PllIdx, ZELV_PLL_REG_CTRL));
    pRegsVal->Ctrl2.Data = ZelvReg_Read32(PLL_Reg(PllIdx, ZELV_PLL_REG_CTRL2));
    pRegsVal->Ctrl3.Data = ZelvReg_Read32(PLL_Reg(PllIdx, ZELV_PLL_REG_CTRL3));
    pRegsVal->Fraction = PLL_HasReg(PllIdx, ZELV_PLL_REG_FRACTION)
                             ? (INT32)ZelvReg_Read32(PLL_Reg(PllIdx, ZELV_PLL_REG_FRACTION)) : 0;
    pRegsVal->Prescaler.Data = PLL_HasReg(PllIdx, ZELV_PLL_REG_PRESCALER)
                                   ? ZelvReg_Read32(PLL_Reg(PllIdx, ZELV_PLL_REG_PRESCALER)) : 0;
    pRegsVal->Postscaler.Data = PLL_HasReg(PllIdx, ZELV_PLL_REG_POSTSCALER)
                                    ? ZelvReg_Read32(PLL_Reg(PllIdx, ZELV_PLL_REG_POSTSCALER)) : 0;
    pRegsVal->Prescaler.Bits.WriteEnable = 0;
    pRegsVal->Postscaler.Bits.WriteEnable = 0;
    return 0;
}

int ZelvCSL_PllPowerDown(int PllIdx)
{
    ZELV_PLL_CTRL_REG_u Ctrl;
    Ctrl.Data = ZelvReg_Read32(PLL_Reg(PllIdx, ZELV_PLL_REG_CTRL));
    Ctrl.Bits.PowerDown = 1;
    ZelvReg_Write32(PLL_Reg(PllIdx, ZELV_PLL_REG_CTRL), Ctrl.Data);
    return 0;
}

/* WriteEnable pulse 0, 1, 0 of a pre- or post-scaler, with count-downs. */
static void PLL_ScalerPulse(int PllIdx, int RegIdx, ZELV_JDIV_SCALER_REG_u *pScaler)
{
    if (!PLL_HasReg(PllIdx, RegIdx))
        return;
    pScaler->Bits.WriteEnable = 0;
    PLL_WriteReg(PllIdx, RegIdx, pScaler->Data);
    PLL_Delay(PLL_DELAY_STEP);
    pScaler->Bits.WriteEnable = 1;
    PLL_WriteReg(PllIdx, RegIdx, pScaler->Data);
    PLL_Delay(PLL_DELAY_STEP);
    pScaler->Bits.WriteEnable = 0;
    PLL_WriteReg(PllIdx, RegIdx, pScaler->Data);
}

int ZelvCSL_PllSetRegsVal(int PllIdx, ZELV_PLL_REGS_VAL_s *pCurRegsVal, ZELV_PLL_REGS_VAL_s *pNewRegsVal)
{
    ZELV_PLL_REGS_VAL_s *pNew = pNewRegsVal;
    const int PowerUp = pCurRegsVal->Ctrl.Bits.PowerDown;
    int i;

    pNew->Ctrl3.Bits.VcoClamp = 1;
    pNew->Ctrl3.Bits.BypassJDiv = 1;
    PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL3, pNew->Ctrl3.Data);

    pNew->Ctrl2.Bits.CtrlAbility = 0x10;
    PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL2, pNew->Ctrl2.Data);

    if (PowerUp) {
        pNew->Ctrl.Bits.PowerDown = 0;
        pNew->Ctrl.Bits.ForcePllReset = 0;
        PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
        PLL_Delay(PLL_DELAY_STEP);
        pNew->Ctrl.Bits.ForcePllReset = 1;
        PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
        PLL_Delay(PLL_DELAY_STEP);
        pNew->Ctrl.Bits.ForcePllReset = 0;
        PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
    }

    PLL_WriteReg(PllIdx, ZELV_PLL_REG_FRACTION, (UINT32)pNew->Fraction);
    if (pNew->Ctrl.Bits.FractionalMode == 1 && pNew->Fraction == 0)
        pNew->Ctrl.Bits.FractionalMode = 0;

    PLL_ScalerPulse(PllIdx, ZELV_PLL_REG_PRESCALER, &pNew->Prescaler);
    PLL_ScalerPulse(PllIdx, ZELV_PLL_REG_POSTSCALER, &pNew->Postscaler);

    pNew->Ctrl.Bits.WriteEnable = 0;
    PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
    if (PowerUp)
        PLL_Delay(PLL_DELAY_STEP);
    pNew->Ctrl.Bits.WriteEnable = 1;
    PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
    if (PowerUp)
        PLL_Delay(PLL_DELAY_STEP);
    pNew->Ctrl.Bits.WriteEnable = 0;
    PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);

    pNew->Ctrl3.Bits.BypassJDiv = 0;
    PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL3, pNew->Ctrl3.Data);

    pNew->Ctrl2.Bits.CtrlAbility = 0;
    PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL2, pNew->Ctrl2.Data);

    if (PllIdx != ZELV_PLL_CORTEX) {
        pNew->Ctrl.Bits.ForcePllReset = 0;
        PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
        pNew->Ctrl.Bits.ForcePllReset = 1;
        PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
        pNew->Ctrl.Bits.ForcePllReset = 0;
        PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
    }

    pNew->Ctrl3.Bits.VcoClamp = 0;
    PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL3, pNew->Ctrl3.Data);

    for (i = 0; i < 8; i++) {
        pNew->Ctrl.Bits.WriteEnable = 0;
        PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
        pNew->Ctrl.Bits.WriteEnable = 1;
        PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
        pNew->Ctrl.Bits.WriteEnable = 0;
        PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL, pNew->Ctrl.Data);
    }

    PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL2, pNew->Ctrl2.Data);
    PLL_WriteReg(PllIdx, ZELV_PLL_REG_CTRL3, pNew->Ctrl3.Data);

    if (PllIdx != ZELV_PLL_HDMI)
        PLL_Delay(PLL_DELAY_END);
    return 0;
}
