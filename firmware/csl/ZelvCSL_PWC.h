/* Power controller: the delay calibration of the power sequencing timer. */
#ifndef ZELV_CSL_PWC_H
#define ZELV_CSL_PWC_H

#include "ZelvTypes.h"

/* Cortex clock in cycles per millisecond. */
extern UINT32 PwcDelayMS;

void ZelvCSL_PwcSetDelayTime(UINT32 CortexFreq);

#endif
