/*
 * GPIO register layer: pin multiplexer planes of a group.
 */
#include "ZelvCSL_GPIO.h"

ZELV_GPIO_REG_s *const pZelvGPIO_Reg[ZELV_NUM_GPIO_GROUP] = {
    (ZELV_GPIO_REG_s *)0xE8009000u,
    (ZELV_GPIO_REG_s *)0xE800A000u,
    (ZELV_GPIO_REG_s *)0xE800E000u,
    (ZELV_GPIO_REG_s *)0xE8010000u,
};

/* The multiplexer takes new planes on a pulse of RegCtrl.Enable. */
static void GPIO_IomuxLatch(void)
{
    ZELV_IOMUX_REG_CTRL_REG_u Ctrl;

    Ctrl.Data = ZELV_REG_RD(pZelvIOMUX_Reg->RegCtrl);
    Ctrl.Bits.Enable = 1;
    ZELV_REG_WR(pZelvIOMUX_Reg->RegCtrl, Ctrl.Data);
    Ctrl.Data = ZELV_REG_RD(pZelvIOMUX_Reg->RegCtrl);
    Ctrl.Bits.Enable = 0;
    ZELV_REG_WR(pZelvIOMUX_Reg->RegCtrl, Ctrl.Data);
}

int ZelvCSL_GpioSetPinGrpFunc(UINT32 PinGroup, UINT32 *pPinFuncs)
{
    ZELV_IOMUX_PIN_CONFIG_REG_s *pSet = &pZelvIOMUX_Reg->RegSet[PinGroup];

    ZELV_REG_WR(pSet->RegValLow, pPinFuncs[0]);
    ZELV_REG_WR(pSet->RegValMid, pPinFuncs[1]);
    ZELV_REG_WR(pSet->RegValHi, pPinFuncs[2]);
    GPIO_IomuxLatch();
    return 0;
}

/* Replace one pin's bit of a plane with the given bit. */
static void GPIO_SetPlaneBit(ZELV_GPIO_PIN_REG_u *pPlane, UINT32 BitPos, UINT32 Bit)
{
    ZELV_GPIO_PIN_REG_u Plane;

    Plane.Data = ZELV_REG_RD(*pPlane);
    Plane.Data = (Plane.Data & ~(1u << BitPos)) | ((Bit & 1u) << BitPos);
    ZELV_REG_WR(*pPlane, Plane.Data);
}

int ZelvCSL_GpioEnableAltFunc(UINT32 PinGroup, UINT32 BitPos, UINT32 AltFunc)
{
    ZELV_IOMUX_PIN_CONFIG_REG_s *pSet = &pZelvIOMUX_Reg->RegSet[PinGroup];

    GPIO_SetPlaneBit(&pSet->RegValLow, BitPos, AltFunc >> 0);
    GPIO_SetPlaneBit(&pSet->RegValMid, BitPos, AltFunc >> 1);
    GPIO_SetPlaneBit(&pSet->RegValHi, BitPos, AltFunc >> 2);
    GPIO_IomuxLatch();
    return 0;
}
