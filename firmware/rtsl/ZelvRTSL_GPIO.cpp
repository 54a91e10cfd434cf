/*
 * Pin set-up from the board table, alternate function of one pin, and the
 * GPIO group interrupt handlers.
 */
#include "ZelvRTSL_GPIO.h"

#include "ZelvCSL_PLL.h"
#include "ZelvCSL_RTC.h"

#define GPIO_ISR_NONE                                                                                       \
    {NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, \
     NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL}

ZELV_RTSL_GPIO_CTRL_s ZelvRTSL_GpioCtrl[ZELV_NUM_GPIO_GROUP] = {
    {{0x00000000u, 0x00000000u, 0x07FF0000u}, 0, 0xFFFFFFFFu, 0, 0, 0, {0, 0},
     ZELV_VIC_INT_ID10_GPIO0, GPIO_Group0Isr, GPIO_ISR_NONE},
    {{0x003FC07Cu, 0x60BFC000u, 0x00000000u}, 0, 0xFFFFFFFFu, 0, 0, 0, {0, 0},
     ZELV_VIC_INT_ID11_GPIO1, GPIO_Group1Isr, GPIO_ISR_NONE},
    {{0x06000000u, 0x00000000u, 0x00000000u}, 0, 0xFFFFFFFFu, 0, 0, 0, {0, 0},
     ZELV_VIC_INT_ID30_GPIO2, GPIO_Group2Isr, GPIO_ISR_NONE},
    {{0x00000000u, 0x00000000u, 0x00000000u}, 0, 0xFFFFFFFFu, 0, 0, 0, {0, 0},
     ZELV_VIC_INT_ID29_GPIO3, GPIO_Group3Isr, GPIO_ISR_NONE},
};

ZELV_GPIO_GROUP_ISR_f ZelvRTSL_GpioIsrCallBack;

/* Group 1's word at offset 0x18 receives this at the end of the set-up. */
#define GPIO_GROUP1_RESERVED_INIT 0x2000u

static void GPIO_Enable(ZELV_GPIO_REG_s *pGpio)
{
    ZELV_GPIO_ENABLE_REG_u En;

    En.Data = ZELV_REG_RD(pGpio->Enable);
    En.Bits.Enable = 1;
    ZELV_REG_WR(pGpio->Enable, En.Data);
}

void ZelvRTSL_GpioInit(ZELV_GPIO_PIN_GROUP_CONFIG_s *pGpioGroupConfig)
{
    UINT32 g, i;

    ZelvRTSL_GpioIsrCallBack = NULL;

    if (pGpioGroupConfig != NULL) {
        for (g = 0; g < ZELV_NUM_GPIO_GROUP; g++) {
            const ZELV_GPIO_PIN_CONFIG_s *pRow = &pGpioGroupConfig->PinGroup[g];
            ZELV_RTSL_GPIO_CTRL_s *pCtrl = &ZelvRTSL_GpioCtrl[g];
            for (i = 0; i < 3; i++)
                pCtrl->Function[i] = pRow->Function[i];
            pCtrl->Direction = pRow->Direction;
            pCtrl->Mask = pRow->Mask;
            pCtrl->State = pRow->State;
            pCtrl->PullEnable = pRow->PullEnable;
            pCtrl->PullSelect = pRow->PullSelect;
            pCtrl->DriveStrength[0] = pRow->DriveStrength[0];
            pCtrl->DriveStrength[1] = pRow->DriveStrength[1];
        }
    }

    for (g = 0; g < ZELV_NUM_GPIO_GROUP; g++) {
        ZELV_GPIO_REG_s *pGpio = pZelvGPIO_Reg[g];
        ZELV_RTSL_GPIO_CTRL_s *pCtrl = &ZelvRTSL_GpioCtrl[g];

        GPIO_Enable(pGpio);
        (void)ZelvCSL_GpioSetPinGrpFunc(g, pCtrl->Function);
        ZELV_REG_WR(pGpio->PinDirection, pCtrl->Direction);
        ZELV_REG_WR(pGpio->PinMask, pCtrl->Mask);
        ZELV_REG_WR(pGpio->PinLevel, pCtrl->State);
        ZELV_REG_WR(_pZelvRTC_Reg->GpioPullEn[g], pCtrl->PullEnable);
        ZELV_REG_WR(_pZelvRTC_Reg->GpioPullDir[g], pCtrl->PullSelect);
        ZELV_REG_WR(pZelvRCT_Reg->IoCtrlGpioDS[g].DS0, pCtrl->DriveStrength[0]);
        ZELV_REG_WR(pZelvRCT_Reg->IoCtrlGpioDS[g].DS1, pCtrl->DriveStrength[1]);
        ZELV_REG_WR(pGpio->IntClear, 0xFFFFFFFFu);
        for (i = 0; i < ZELV_GPIO_PIN_PER_GROUP; i++)
            pCtrl->GPIO_IsrTable[i] = NULL;
        (void)ZelvRTSL_VicIsrHook((ZELV_VIC_INT_ID_e)pCtrl->IntID, pCtrl->IntID, ZELV_VIC_INT_HIGH_LEVEL_TRIGGER,
                                  pCtrl->pISR);
        (void)ZelvRTSL_VicIntEnable((ZELV_VIC_INT_ID_e)pCtrl->IntID);
    }

    ZELV_REG_WR(pZelvGPIO_Reg[ZELV_GPIO_GROUP1]->Reserved, GPIO_GROUP1_RESERVED_INIT);
    GPIO_Enable(pZelvGPIO_Reg[ZELV_GPIO_GROUP1]);
}

int ZelvRTSL_GpioConfigAltFunc(ZELV_GPIO_PIN_ID_e GpioPinID)
{
    UINT32 Pin = ZELV_GPIO_PIN_NUM(GpioPinID);
    UINT32 Group, Bit;
    ZELV_GPIO_PIN_REG_u Mask;

    if (Pin >= ZELV_NUM_GPIO_PIN)
        return -1;
    Group = Pin / ZELV_GPIO_PIN_PER_GROUP;
    Bit = Pin % ZELV_GPIO_PIN_PER_GROUP;

    Mask.Data = ZELV_REG_RD(pZelvGPIO_Reg[Group]->PinMask);
    Mask.Data &= ~(1u << Bit);
    ZELV_REG_WR(pZelvGPIO_Reg[Group]->PinMask, Mask.Data);

    (void)ZelvCSL_GpioEnableAltFunc(Group, Bit, ZELV_GPIO_PIN_ALT_FUNC(GpioPinID));
    return 0;
}

void GPIO_IntHandler(UINT32 PinGroup)
{
    ZELV_GPIO_REG_s *pGpio = pZelvGPIO_Reg[PinGroup];
    ZELV_GPIO_PIN_REG_u Reg;
    ZELV_GPIO_ISR_f Isr;
    UINT32 b;

    for (b = 0; b < ZELV_GPIO_PIN_PER_GROUP; b++) {
        Reg.Data = ZELV_REG_RD(pGpio->IntStatus);
        if ((Reg.Data & (1u << b)) == 0)
            continue;
        Isr = ZelvRTSL_GpioCtrl[PinGroup].GPIO_IsrTable[b];
        if (Isr != NULL)
            Isr((ZELV_GPIO_PIN_ID_e)(ZELV_GPIO_PIN_PER_GROUP * PinGroup + b));
        Reg.Data = ZELV_REG_RD(pGpio->IntClear);
        Reg.Data |= 1u << b;
        ZELV_REG_WR(pGpio->IntClear, Reg.Data);
        return;
    }
}

void GPIO_Group0Isr(int IntID) { GPIO_IntHandler(ZELV_GPIO_GROUP0); }
void GPIO_Group1Isr(int IntID) { GPIO_IntHandler(ZELV_GPIO_GROUP1); }
void GPIO_Group2Isr(int IntID) { GPIO_IntHandler(ZELV_GPIO_GROUP2); }
void GPIO_Group3Isr(int IntID) { GPIO_IntHandler(ZELV_GPIO_GROUP3); }
