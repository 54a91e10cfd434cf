/*
 * Stand-in for the clock driver's header while it is not in the tree: the
 * one record the NAND timing reads. The build puts this folder on the include
 * path only when firmware/rtsl/ZelvRTSL_PLL.h does not exist.
 */
#ifndef ZELV_RTSL_PLL_STANDIN_H
#define ZELV_RTSL_PLL_STANDIN_H

#include "ZelvCSL_PLL.h"
#include "ZelvTypes.h"

#define ZELV_RTSL_PLL_STANDIN 1

typedef struct _ZELV_CLK_DOMAIN_CTRL_s_ {
    UINT32 PllOutClkFreq[ZELV_NUM_PLL];
} ZELV_CLK_DOMAIN_CTRL_s;

extern ZELV_CLK_DOMAIN_CTRL_s ZelvClkDomainCtrl;

#endif
