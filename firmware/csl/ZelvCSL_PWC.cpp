#include "ZelvCSL_PWC.h"

UINT32 PwcDelayMS = 0;

void ZelvCSL_PwcSetDelayTime(UINT32 CortexFreq)
{
    PwcDelayMS = CortexFreq / 1000u;
}
