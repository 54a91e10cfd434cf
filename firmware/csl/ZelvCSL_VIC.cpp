/*
 * Interrupt controller register layer: priority and trigger kind of one
 * interrupt.
 */
#include "ZelvCSL_VIC.h"

ZELV_VIC_REG_s *const _pZelvVIC_Reg[ZELV_NUM_VIC_BANK] = {
    (ZELV_VIC_REG_s *)0xE0003000u,   /* ids 0-31 */
    (ZELV_VIC_REG_s *)0xE0010000u,   /* ids 32-63 */
    (ZELV_VIC_REG_s *)0xE001C000u,   /* ids 64-95 */
};

int ZelvCSL_VicIntSetPriority(ZELV_VIC_INT_ID_e IntID, UINT32 Priority)
{
    ZELV_VIC_REG_s *pVic = _pZelvVIC_Reg[IntID / ZELV_VIC_INT_PER_BANK];
    UINT32 Num = IntID % ZELV_VIC_INT_PER_BANK;
    UINT32 Shift = 5u * (Num % 6u);
    ZELV_VIC_PRIORITY_REG_u Prio;
    ZELV_VIC_REPRIORITIZE_REG_u RePrio;

    Prio.Data = ZELV_REG_RD(pVic->VicIntPriority[Num / 6u]);
    Prio.Data = (Prio.Data & ~(0x1Fu << Shift)) | ((Priority & 0x1Fu) << Shift);
    ZELV_REG_WR(pVic->VicIntPriority[Num / 6u], Prio.Data);

    RePrio.Data = ZELV_REG_RD(pVic->VicIntRePrioritizeEn);
    RePrio.Bits.IntRePrioitize = 1;
    ZELV_REG_WR(pVic->VicIntRePrioritizeEn, RePrio.Data);
    RePrio.Data = ZELV_REG_RD(pVic->VicIntRePrioritizeEn);
    RePrio.Bits.IntRePrioitize = 0;
    ZELV_REG_WR(pVic->VicIntRePrioritizeEn, RePrio.Data);
    return 0;
}

int ZelvCSL_VicIntConfig(ZELV_VIC_INT_ID_e IntID, ZELV_VIC_INT_CONFIG_e IntConfig)
{
    ZELV_VIC_REG_s *pVic = _pZelvVIC_Reg[IntID / ZELV_VIC_INT_PER_BANK];
    UINT32 Num = IntID % ZELV_VIC_INT_PER_BANK;

    switch (IntConfig) {
    case ZELV_VIC_INT_HIGH_LEVEL_TRIGGER:
        ZELV_REG_WR(pVic->VicIntSenseInt, Num);
        ZELV_REG_WR(pVic->VicIntEvtInt, Num);
        break;
    case ZELV_VIC_INT_LOW_LEVEL_TRIGGER:
        ZELV_REG_WR(pVic->VicIntSenseInt, Num);
        ZELV_REG_WR(pVic->VicIntEvtClrInt, Num);
        break;
    case ZELV_VIC_INT_RISING_EDGE_TRIGGER:
        ZELV_REG_WR(pVic->VicIntSenseClrInt, Num);
        ZELV_REG_WR(pVic->VicIntBothEdgeClrInt, Num);
        ZELV_REG_WR(pVic->VicIntEvtInt, Num);
        break;
    case ZELV_VIC_INT_FALLING_EDGE_TRIGGER:
        ZELV_REG_WR(pVic->VicIntSenseClrInt, Num);
        ZELV_REG_WR(pVic->VicIntBothEdgeClrInt, Num);
        ZELV_REG_WR(pVic->VicIntEvtClrInt, Num);
        break;
    case ZELV_VIC_INT_BOTH_EDGE_TRIGGER:
        ZELV_REG_WR(pVic->VicIntSenseClrInt, Num);
        ZELV_REG_WR(pVic->VicIntBothEdgeInt, Num);
        break;
    default:
        break;
    }
    return 0;
}
