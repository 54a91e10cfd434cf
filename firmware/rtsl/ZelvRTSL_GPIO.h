/* GPIO service layer: pin set-up from the board table, alternate functions. */
#ifndef ZELV_RTSL_GPIO_H
#define ZELV_RTSL_GPIO_H

#include "ZelvCSL_GPIO.h"
#include "ZelvRTSL_VIC.h"

/* One group of the board pin table: one bit per pin except the drive strengths. */
typedef struct _ZELV_GPIO_PIN_CONFIG_s_ {
    UINT32 Function[3];       /* bit planes 0, 1, 2 of the alternate function */
    UINT32 Direction;         /* 1: output */
    UINT32 Mask;
    UINT32 State;             /* output level, 1: high */
    UINT32 PullEnable;
    UINT32 PullSelect;
    UINT32 DriveStrength[2];  /* DS0, DS1 words of the group */
} ZELV_GPIO_PIN_CONFIG_s;
static_assert(sizeof(ZELV_GPIO_PIN_CONFIG_s) == 40, "");

typedef struct _ZELV_GPIO_PIN_GROUP_CONFIG_s_ {
    ZELV_GPIO_PIN_CONFIG_s PinGroup[ZELV_NUM_GPIO_GROUP];
} ZELV_GPIO_PIN_GROUP_CONFIG_s;
static_assert(sizeof(ZELV_GPIO_PIN_GROUP_CONFIG_s) == 160, "");

typedef void (*ZELV_GPIO_ISR_f)(ZELV_GPIO_PIN_ID_e GpioPinID);
typedef void (*ZELV_GPIO_GROUP_ISR_f)(ZELV_GPIO_GROUP_e GpioGroup);

typedef struct _ZELV_RTSL_GPIO_CTRL_s_ {
    UINT32 Function[3];
    UINT32 Direction;
    UINT32 Mask;
    UINT32 State;
    UINT32 PullEnable;
    UINT32 PullSelect;
    UINT32 DriveStrength[2];
    UINT16 IntID;                 /* the group's interrupt id, also its priority */
    ZELV_VIC_ISR_f pISR;          /* the group's interrupt handler */
    ZELV_GPIO_ISR_f GPIO_IsrTable[ZELV_GPIO_PIN_PER_GROUP];
} ZELV_RTSL_GPIO_CTRL_s;
static_assert(offsetof(ZELV_RTSL_GPIO_CTRL_s, IntID) == 40, "");

extern ZELV_RTSL_GPIO_CTRL_s ZelvRTSL_GpioCtrl[ZELV_NUM_GPIO_GROUP];
extern ZELV_GPIO_GROUP_ISR_f ZelvRTSL_GpioIsrCallBack;

void ZelvRTSL_GpioInit(ZELV_GPIO_PIN_GROUP_CONFIG_s *pGpioGroupConfig);
int ZelvRTSL_GpioConfigAltFunc(ZELV_GPIO_PIN_ID_e GpioPinID);

void GPIO_IntHandler(UINT32 PinGroup);
void GPIO_Group0Isr(int IntID);
void GPIO_Group1Isr(int IntID);
void GPIO_Group2Isr(int IntID);
void GPIO_Group3Isr(int IntID);

#endif
