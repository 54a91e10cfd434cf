#include "ZelvCSL_RTC.h"

UINT32 RtcDelayMS = 0;

void ZelvCSL_RtcSetDelayTime(UINT32 Frequency)
{
    RtcDelayMS = Frequency / 1000u;
}
