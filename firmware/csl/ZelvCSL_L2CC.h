/* L2 cache controller registers used by the data-cache maintenance. */
#ifndef ZELV_CSL_L2CC_H
#define ZELV_CSL_L2CC_H

#include "ZelvReg.h"
#include "ZelvTypes.h"

#define ZELV_L2CC_REG_BASE 0xF0002000u

typedef struct _ZELV_L2CC_REG_s_ {
    UINT32 Reserved0[64];     /* 0x000 */
    UINT32 Control;           /* 0x100 nonzero: the controller is active */
    UINT32 Reserved1[395];    /* 0x104 */
    UINT32 CacheSync;         /* 0x730 */
    UINT32 Reserved2[15];     /* 0x734 */
    UINT32 InvalidateLinePA;  /* 0x770 */
    UINT32 Reserved3[2];      /* 0x774 */
    UINT32 InvalidateByWay;   /* 0x77C */
    UINT32 Reserved4[12];     /* 0x780 */
    UINT32 CleanLinePA;       /* 0x7B0 */
    UINT32 Reserved5[15];     /* 0x7B4 */
    UINT32 CleanInvLinePA;    /* 0x7F0 */
} ZELV_L2CC_REG_s;

static_assert(offsetof(ZELV_L2CC_REG_s, Control) == 0x100, "");
static_assert(offsetof(ZELV_L2CC_REG_s, CacheSync) == 0x730, "");
static_assert(offsetof(ZELV_L2CC_REG_s, InvalidateLinePA) == 0x770, "");
static_assert(offsetof(ZELV_L2CC_REG_s, InvalidateByWay) == 0x77C, "");
static_assert(offsetof(ZELV_L2CC_REG_s, CleanLinePA) == 0x7B0, "");
static_assert(offsetof(ZELV_L2CC_REG_s, CleanInvLinePA) == 0x7F0, "");

static ZELV_L2CC_REG_s *const _pZelvL2CC_Reg = (ZELV_L2CC_REG_s *)ZELV_L2CC_REG_BASE;

#endif /* ZELV_CSL_L2CC_H */
