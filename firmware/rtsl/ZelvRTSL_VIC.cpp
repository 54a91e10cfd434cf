/*
 * Keeps one handler per interrupt and switches interrupts on; hooking does not itself write the
 * enable register, so ZelvRTSL_VicIntEnable is a separate call.
 */
#include "ZelvRTSL_VIC.h"

ZELV_VIC_ISR_f ZelvVIC_IsrTable[ZELV_NUM_VIC_INTERRUPT];

int ZelvRTSL_VicIsrHook(ZELV_VIC_INT_ID_e IntID, UINT32 Priority, ZELV_VIC_INT_CONFIG_e IntConfig, ZELV_VIC_ISR_f IsrEntry)
{
    // A taken id is refused before its priority or configuration is touched.
    if (IntID >= ZELV_NUM_VIC_INTERRUPT || IsrEntry == NULL || ZelvVIC_IsrTable[IntID] != NULL)
        return -1;
    (void)ZelvCSL_VicIntSetPriority(IntID, Priority);
    (void)ZelvCSL_VicIntConfig(IntID, IntConfig);
    ZelvVIC_IsrTable[IntID] = IsrEntry;
    return 0;
}

int ZelvRTSL_VicIntEnable(ZELV_VIC_INT_ID_e IntID)
{
    ZELV_VIC_REG_s *pVic;
    ZELV_VIC_INT_NUM_REG_u En;

    if (IntID >= ZELV_NUM_VIC_INTERRUPT)
        return -1;
    pVic = _pZelvVIC_Reg[IntID / ZELV_VIC_INT_PER_BANK];
    En.Data = ZELV_REG_RD(pVic->VicIntEnINT);
    // The register's other bits go back as read.
    En.Bits.IntNum = IntID % ZELV_VIC_INT_PER_BANK;
    ZELV_REG_WR(pVic->VicIntEnINT, En.Data);
    return 0;
}
