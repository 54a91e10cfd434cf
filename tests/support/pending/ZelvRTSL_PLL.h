/*
 * Stand-in for the clock driver's header while it is not in the tree: the
 * one record the NAND timing reads. The build puts this folder on the include
 * path only when firmware/rtsl/ZelvRTSL_PLL.h does not exist.
 */
#ifndef ZELV_RTSL_PLL_STANDIN_H
#define ZELV_RTSL_PLL_STANDIN_H

#include "ZelvTypes.h"

#define ZELV_RTSL_PLL_STANDIN 1

enum _ZELV_PLL_IDX_e_ { ZELV_PLL_CORE = 5, ZELV_NUM_PLL = 10 };

typedef struct _ZELV_CLK_DOMAIN_CTRL_s_ {
    UINT32 PllOutClkFreq[ZELV_NUM_PLL];
} ZELV_CLK_DOMAIN_CTRL_s;

extern ZELV_CLK_DOMAIN_CTRL_s ZelvClkDomainCtrl;

#endif
