/* Interrupt controller service layer: handler table, hooks and enables. */
#ifndef ZELV_RTSL_VIC_H
#define ZELV_RTSL_VIC_H

#include "ZelvCSL_VIC.h"

typedef void (*ZELV_VIC_ISR_f)(int IntID);

/* One handler per interrupt id; nothing dispatches through it in this system. */
extern ZELV_VIC_ISR_f ZelvVIC_IsrTable[ZELV_NUM_VIC_INTERRUPT];

int ZelvRTSL_VicIsrHook(ZELV_VIC_INT_ID_e IntID, UINT32 Priority, ZELV_VIC_INT_CONFIG_e IntConfig, ZELV_VIC_ISR_f IsrEntry);
int ZelvRTSL_VicIntEnable(ZELV_VIC_INT_ID_e IntID);

#endif
