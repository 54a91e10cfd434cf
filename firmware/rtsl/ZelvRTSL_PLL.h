/*
 * Clock driver: the clock state record, the read-back of every PLL's output
 * from its registers, the clock getters, initialisation and frequency
 * programming.
 */
#ifndef ZELV_RTSL_PLL_H
#define ZELV_RTSL_PLL_H

#include <stddef.h>

#include "ZelvCSL_PLL.h"
#include "ZelvTypes.h"

/* External clock sources, indices of VaSrcClkFreq. */
enum _ZELV_PLL_VA_EXT_CLK_e_ {
    ZELV_PLL_VA_EXT_XXGPIO125 = 0,
    ZELV_PLL_VA_EXT_CLK_SI,
    ZELV_PLL_VA_EXT_LVDS_SCLK,
    ZELV_PLL_VA_EXT_MIPI_CLK,
    ZELV_PLL_VA_EXT_MIPI_PIP_CLK,
    ZELV_NUM_PLL_VA_EXT_CLK
};

typedef struct _ZELV_PLL_EXT_CLK_CONFIG_s_ {
    UINT32 VoutLcdFreq;
    UINT32 VoutTvFreq;
    UINT32 AudioFreq;
    UINT32 Audio1ChFreq;
    UINT32 SpClkSelection;
    UINT32 VaSrcClkFreq[ZELV_NUM_PLL_VA_EXT_CLK];
} ZELV_PLL_EXT_CLK_CONFIG_s;
static_assert(sizeof(ZELV_PLL_EXT_CLK_CONFIG_s) == 40, "");
static_assert(offsetof(ZELV_PLL_EXT_CLK_CONFIG_s, AudioFreq) == 8, "");
static_assert(offsetof(ZELV_PLL_EXT_CLK_CONFIG_s, VaSrcClkFreq) == 20, "");

/* Frequencies in Hz, indexed by PLL. */
typedef struct _ZELV_CLK_DOMAIN_CTRL_s_ {
    UINT32 ClkRefFreq;
    UINT32 PllRefFreq[ZELV_NUM_PLL];
    UINT32 PllOutClkFreq[ZELV_NUM_PLL];
    ZELV_PLL_EXT_CLK_CONFIG_s ExtClkConfig;
    float fPllVcoFreq[ZELV_NUM_PLL];
} ZELV_CLK_DOMAIN_CTRL_s;
static_assert(offsetof(ZELV_CLK_DOMAIN_CTRL_s, PllRefFreq) == 4, "");
static_assert(offsetof(ZELV_CLK_DOMAIN_CTRL_s, PllOutClkFreq) == 44, "");
static_assert(offsetof(ZELV_CLK_DOMAIN_CTRL_s, ExtClkConfig) == 84, "");
static_assert(offsetof(ZELV_CLK_DOMAIN_CTRL_s, fPllVcoFreq) == 124, "");
static_assert(sizeof(ZELV_CLK_DOMAIN_CTRL_s) == 164, "");

extern ZELV_CLK_DOMAIN_CTRL_s ZelvClkDomainCtrl;

/* Clock getters: record one clock in PllOutClkFreq and return it. */
typedef UINT32 (*ZELV_PLL_GET_CLK_FREQ_f)(void);
#define ZELV_NUM_PLL_CLK_GETTER 11
extern const ZELV_PLL_GET_CLK_FREQ_f PLL_GetPllOutClkFreqTable[ZELV_NUM_PLL_CLK_GETTER];

UINT32 PLL_GetVoutTvClkFreq(void);
UINT32 PLL_GetVoutLcdClkFreq(void);
UINT32 PLL_GetSdClkFreq(void);
UINT32 PLL_GetHdmiClkFreq(void);
UINT32 PLL_GetAudioClkFreq(void);
UINT32 PLL_GetSensorClkFreq(void);
UINT32 PLL_GetIdspClkFreq(void);
UINT32 PLL_GetDdrioClkFreq(void);
UINT32 PLL_GetCoreClkFreq(void);
UINT32 PLL_GetCortexClkFreq(void);
UINT32 PLL_GetEnetClkFreq(void);

/* Output frequency of one PLL computed from its registers. */
UINT32 PLL_GetPllFreq(int PllIdx);

int ZelvRTSL_PllSetClkRef(UINT32 RefFreq);
int ZelvRTSL_PllInit(UINT32 RefFreq, ZELV_PLL_EXT_CLK_CONFIG_s *pExtClkConfig);

/* Frequency programming. */
typedef struct _ZELV_PLL_COEFF_s_ {
    UINT8 IntProg;   /* 7 bits */
    UINT8 Sdiv;      /* 4 bits */
    UINT8 Sout;      /* 4 bits */
} ZELV_PLL_COEFF_s;

int ZelvRTSL_CalculatePllCoeff(UINT32 RefFreq, UINT32 Freq, ZELV_PLL_COEFF_s *pCoeff);
int ZelvRTSL_CalculateHdmiPllCoeff(UINT32 RefFreq, UINT32 Freq, ZELV_PLL_COEFF_s *pCoeff);
int ZelvRTSL_PllSetFreq(int PllIdx, UINT32 Freq);
int ZelvRTSL_PllSetCoreClk(UINT32 Freq);
int ZelvRTSL_PllSetIdspClk(UINT32 Freq);
int ZelvRTSL_PllSetCortexClk(UINT32 Freq);

/*
 * Double to integer, truncating toward zero and saturating at the ends of the
 * range (NaN gives 0), so that the result is the same on every build.
 */
static inline UINT32 ZelvRTSL_PllToUint32(double Value)
{
    if (!(Value > 0.0))
        return 0;
    if (Value >= 4294967296.0)
        return 0xFFFFFFFFu;
    return (UINT32)Value;
}

static inline INT32 ZelvRTSL_PllToInt32(double Value)
{
    if (Value != Value)
        return 0;
    if (Value >= 2147483648.0)
        return 0x7FFFFFFF;
    if (Value <= -2147483648.0)
        return (INT32)0x80000000u;
    return (INT32)Value;
}

#endif /* ZELV_RTSL_PLL_H */
