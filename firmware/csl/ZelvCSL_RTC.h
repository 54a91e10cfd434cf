/*
 * RTC and power block (0xE8015020): the GPIO pull registers, and the delay
 * calibration of the RTC timer. The power sequencing, time and alarm words of
 * the block are not used by this system.
 */
#ifndef ZELV_CSL_RTC_H
#define ZELV_CSL_RTC_H

#include <stddef.h>

#include "ZelvReg.h"
#include "ZelvTypes.h"

typedef union _ZELV_RTC_GPIO_PULL_EN_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Enable:32;       /* Enable0..Enable31: bit b = pin b of the group */
    } Bits;
} ZELV_RTC_GPIO_PULL_EN_REG_u;
ZELV_REG_UNION_CHECK(ZELV_RTC_GPIO_PULL_EN_REG_u);

typedef union _ZELV_RTC_GPIO_PULL_DIR_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Direction:32;    /* Direction0..Direction31 */
    } Bits;
} ZELV_RTC_GPIO_PULL_DIR_REG_u;
ZELV_REG_UNION_CHECK(ZELV_RTC_GPIO_PULL_DIR_REG_u);

typedef struct _ZELV_RTC_REG_s_ {
    UINT32                       Reserved0[24];   /* 0x00: power sequencing, time, alarm */
    ZELV_RTC_GPIO_PULL_EN_REG_u  GpioPullEn[4];   /* 0x60 */
    UINT32                       Reserved1;       /* 0x70 */
    ZELV_RTC_GPIO_PULL_DIR_REG_u GpioPullDir[4];  /* 0x74 */
} ZELV_RTC_REG_s;

static_assert(offsetof(ZELV_RTC_REG_s, GpioPullEn) == 0x60, "");
static_assert(offsetof(ZELV_RTC_REG_s, GpioPullDir) == 0x74, "");
static_assert(sizeof(ZELV_RTC_REG_s) == 0x84, "");

static ZELV_RTC_REG_s *const _pZelvRTC_Reg = (ZELV_RTC_REG_s *)0xE8015020u;

/* Cortex clock in cycles per millisecond. */
extern UINT32 RtcDelayMS;

void ZelvCSL_RtcSetDelayTime(UINT32 Frequency);

#endif
