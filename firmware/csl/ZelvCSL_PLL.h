/*
 * Clock and reset controller (0xEC170000): the PLL registers and the other
 * words of the block that the system writes, and the PLL register layer.
 */
#ifndef ZELV_CSL_PLL_H
#define ZELV_CSL_PLL_H

#include "ZelvReg.h"
#include "ZelvTypes.h"

/* PLL index; every per-PLL array and table is indexed by it. */
enum _ZELV_PLL_IDX_e_ {
    ZELV_PLL_VOUT_LCD = 0,
    ZELV_PLL_SD,
    ZELV_PLL_SENSOR,
    ZELV_PLL_IDSP,
    ZELV_PLL_DDRIO,
    ZELV_PLL_CORE,       /* output is twice the core clock */
    ZELV_PLL_AUDIO,
    ZELV_PLL_HDMI,       /* the TV clock is a tenth of it */
    ZELV_PLL_CORTEX,
    ZELV_PLL_ENET,
    ZELV_NUM_PLL
};

/* A word of the block read or written whole, with no named field in use. */
typedef union _ZELV_RCT_WORD_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Value:32;
    } Bits;
} ZELV_RCT_WORD_REG_u;
ZELV_REG_UNION_CHECK(ZELV_RCT_WORD_REG_u);

/* PLL control word (Ctrl). */
typedef union _ZELV_PLL_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 WriteEnable:1;          /* [0] */
        UINT32 EnableFastlock:1;       /* [1] */
        UINT32 Bypass:1;               /* [2] */
        UINT32 FractionalMode:1;       /* [3] */
        UINT32 ForcePllReset:1;        /* [4] */
        UINT32 PowerDown:1;            /* [5] */
        UINT32 HaltVCO:1;              /* [6] */
        UINT32 TristateLoopFilter:1;   /* [7] */
        UINT32 PllToutAsync:4;         /* [11:8] */
        UINT32 Sdiv:4;                 /* [15:12] reference multiplier - 1 */
        UINT32 Sout:4;                 /* [19:16] output divider - 1 */
        UINT32 ForcePllLock:1;         /* [20] */
        UINT32 ForcePllBypass:1;       /* [21] */
        UINT32 DsmReset:1;             /* [22] */
        UINT32 Reserved2:1;            /* [23] */
        UINT32 IntProg:7;              /* [30:24] integer multiplier - 1 */
        UINT32 Reserved3:1;            /* [31] */
    } Bits;
} ZELV_PLL_CTRL_REG_u;
ZELV_REG_UNION_CHECK(ZELV_PLL_CTRL_REG_u);

typedef union _ZELV_PLL_CTRL2_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 CtrlAbility:16;         /* [15:0] */
        UINT32 ChargePumpCurrent:8;    /* [23:16] */
        UINT32 Reserved:8;             /* [31:24] */
    } Bits;
} ZELV_PLL_CTRL2_REG_u;
ZELV_REG_UNION_CHECK(ZELV_PLL_CTRL2_REG_u);

typedef union _ZELV_PLL_CTRL3_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 VcoSlow:1;              /* [0] */
        UINT32 VcoRange:2;             /* [2:1] */
        UINT32 VcoClamp:2;             /* [4:3] */
        UINT32 DsmDitherEnable:1;      /* [5] */
        UINT32 Reserved0:1;            /* [6] */
        UINT32 DsmDitherGain:2;        /* [8:7] */
        UINT32 Reserved1:4;            /* [12:9] */
        UINT32 LpfRz:4;                /* [16:13] */
        UINT32 IrefCtrl:3;             /* [19:17] */
        UINT32 BypassJDiv:1;           /* [20] */
        UINT32 BypassJDout:1;          /* [21] */
        UINT32 SelI15UB:1;             /* [22] */
        UINT32 Reserved2:9;            /* [31:23] */
    } Bits;
} ZELV_PLL_CTRL3_REG_u;
ZELV_REG_UNION_CHECK(ZELV_PLL_CTRL3_REG_u);

/* Pre-scaler and post-scaler: divide by IntDivValue + 1. */
typedef union _ZELV_JDIV_SCALER_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 WriteEnable:1;          /* [0] */
        UINT32 Reserved0:3;            /* [3:1] */
        UINT32 IntDivValue:4;          /* [7:4] */
        UINT32 Reserved1:24;           /* [31:8] */
    } Bits;
} ZELV_JDIV_SCALER_REG_u;
ZELV_REG_UNION_CHECK(ZELV_JDIV_SCALER_REG_u);

/* Clock divider (UART clock). */
typedef union _ZELV_PLL_CG_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Divider:24;             /* [23:0] */
        UINT32 Reserved:8;             /* [31:24] */
    } Bits;
} ZELV_PLL_CG_REG_u;
ZELV_REG_UNION_CHECK(ZELV_PLL_CG_REG_u);

/* Soft resets of the flash blocks. */
typedef union _ZELV_PLL_SOFT_RESET1_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 FlashReset:1;           /* [0] */
        UINT32 CfReset:1;              /* [1] */
        UINT32 Reserved0:1;            /* [2] */
        UINT32 FioReset1:1;            /* [3] */
        UINT32 Reserved1:28;           /* [31:4] */
    } Bits;
} ZELV_PLL_SOFT_RESET1_REG_u;
ZELV_REG_UNION_CHECK(ZELV_PLL_SOFT_RESET1_REG_u);

typedef union _ZELV_CLK_REF_EXTERNAL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 ClkRefSel:1;            /* [0] 1: external reference */
        UINT32 Reserved:31;
    } Bits;
} ZELV_CLK_REF_EXTERNAL_REG_u;
ZELV_REG_UNION_CHECK(ZELV_CLK_REF_EXTERNAL_REG_u);

typedef union _ZELV_USE_EXTERNAL_CLK_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 ExtClkSrc:1;            /* [0] */
        UINT32 Reserved:31;
    } Bits;
} ZELV_USE_EXTERNAL_CLK_REG_u;
ZELV_REG_UNION_CHECK(ZELV_USE_EXTERNAL_CLK_REG_u);

typedef union _ZELV_USE_EXTERNAL_VIN_CLK_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 ExtClkSrcFromVIN:2;     /* [1:0] index of VaSrcClkFreq */
        UINT32 Reserved:30;
    } Bits;
} ZELV_USE_EXTERNAL_VIN_CLK_REG_u;
ZELV_REG_UNION_CHECK(ZELV_USE_EXTERNAL_VIN_CLK_REG_u);

typedef union _ZELV_USE_COMMON_VO_CLOCK_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 UseCommonVOClk:1;       /* [0] */
        UINT32 Reserved:31;
    } Bits;
} ZELV_USE_COMMON_VO_CLOCK_REG_u;
ZELV_REG_UNION_CHECK(ZELV_USE_COMMON_VO_CLOCK_REG_u);

/* Pad drive strength of one GPIO group. */
typedef struct _ZELV_GPIO_DS_CTRL_REG_s_ {
    ZELV_RCT_WORD_REG_u DS0;
    ZELV_RCT_WORD_REG_u DS1;
} ZELV_GPIO_DS_CTRL_REG_s;
static_assert(sizeof(ZELV_GPIO_DS_CTRL_REG_s) == 8, "");

typedef struct _ZELV_RCT_REG_s_ {
    ZELV_PLL_CTRL_REG_u              CoreCtrl;                /* 0x000 */
    volatile INT32                   CoreFraction;            /* 0x004 */
    UINT32 Reserved0[7];                            /* 0x008 */
    ZELV_PLL_CTRL_REG_u              SensorCtrl;              /* 0x024 */
    volatile INT32                   SensorFraction;          /* 0x028 */
    ZELV_RCT_WORD_REG_u              LockStatus;              /* 0x02C */
    ZELV_JDIV_SCALER_REG_u           SensorPostscaler;        /* 0x030 */
    UINT32 Reserved1[1];                            /* 0x034 */
    ZELV_PLL_CG_REG_u                UartDivider;             /* 0x038 */
    UINT32 Reserved2[4];                            /* 0x03C */
    ZELV_JDIV_SCALER_REG_u           SensorPrescaler;         /* 0x04C */
    UINT32 Reserved3[1];                            /* 0x050 */
    ZELV_PLL_CTRL_REG_u              AudioCtrl;               /* 0x054 */
    volatile INT32                   AudioFraction;           /* 0x058 */
    ZELV_JDIV_SCALER_REG_u           AudioPostscaler;         /* 0x05C */
    ZELV_JDIV_SCALER_REG_u           AudioPrescaler;          /* 0x060 */
    UINT32 Reserved4[4];                            /* 0x064 */
    ZELV_PLL_SOFT_RESET1_REG_u       SoftReset1;              /* 0x074 */
    UINT32 Reserved5[11];                           /* 0x078 */
    ZELV_CLK_REF_EXTERNAL_REG_u      AudioRefClkCtrl0;        /* 0x0A4 */
    ZELV_USE_EXTERNAL_CLK_REG_u      AudioExtClkCtrl;         /* 0x0A8 */
    ZELV_CLK_REF_EXTERNAL_REG_u      HdmiRefClkCtrl;          /* 0x0AC */
    UINT32 Reserved6[1];                            /* 0x0B0 */
    ZELV_USE_EXTERNAL_VIN_CLK_REG_u  AudioRefClkCtrl1;        /* 0x0B4 */
    ZELV_USE_EXTERNAL_VIN_CLK_REG_u  VoutTvRefClkCtrl1;       /* 0x0B8 */
    UINT32 Reserved7[1];                            /* 0x0BC */
    ZELV_PLL_CTRL_REG_u              VoutLcdCtrl;             /* 0x0C0 */
    volatile INT32                   VoutLcdFraction;         /* 0x0C4 */
    ZELV_JDIV_SCALER_REG_u           VoutLcdPrescaler;        /* 0x0C8 */
    ZELV_JDIV_SCALER_REG_u           VoutLcdPostscaler;       /* 0x0CC */
    ZELV_USE_EXTERNAL_VIN_CLK_REG_u  VoutLcdRefClkCtrl1;      /* 0x0D0 */
    UINT32 Reserved8[1];                            /* 0x0D4 */
    ZELV_CLK_REF_EXTERNAL_REG_u      VoutLcdRefClkCtrl0;      /* 0x0D8 */
    ZELV_PLL_CTRL_REG_u              DdrCtrl;                 /* 0x0DC */
    volatile INT32                   DdrFraction;             /* 0x0E0 */
    ZELV_PLL_CTRL_REG_u              IdspCtrl;                /* 0x0E4 */
    volatile INT32                   IdspFraction;            /* 0x0E8 */
    UINT32 Reserved9[5];                            /* 0x0EC */
    ZELV_PLL_CTRL2_REG_u             CoreCtrl2;               /* 0x100 */
    ZELV_PLL_CTRL3_REG_u             CoreCtrl3;               /* 0x104 */
    ZELV_PLL_CTRL2_REG_u             IdspCtrl2;               /* 0x108 */
    ZELV_PLL_CTRL3_REG_u             IdspCtrl3;               /* 0x10C */
    ZELV_PLL_CTRL2_REG_u             DdrCtrl2;                /* 0x110 */
    ZELV_PLL_CTRL3_REG_u             DdrCtrl3;                /* 0x114 */
    UINT32 Reserved10[1];                           /* 0x118 */
    ZELV_PLL_CTRL2_REG_u             SensorCtrl2;             /* 0x11C */
    ZELV_PLL_CTRL3_REG_u             SensorCtrl3;             /* 0x120 */
    ZELV_PLL_CTRL2_REG_u             AudioCtrl2;              /* 0x124 */
    UINT32 Reserved11[1];                           /* 0x128 */
    ZELV_PLL_CTRL3_REG_u             AudioCtrl3;              /* 0x12C */
    UINT32 Reserved12[3];                           /* 0x130 */
    ZELV_PLL_CTRL2_REG_u             VoutLcdCtrl2;            /* 0x13C */
    ZELV_PLL_CTRL3_REG_u             VoutLcdCtrl3;            /* 0x140 */
    UINT32 Reserved13[3];                           /* 0x144 */
    ZELV_PLL_CTRL2_REG_u             HdmiCtrl2;               /* 0x150 */
    ZELV_PLL_CTRL3_REG_u             HdmiCtrl3;               /* 0x154 */
    UINT32 Reserved14[3];                           /* 0x158 */
    ZELV_PLL_CTRL_REG_u              HdmiCtrl;                /* 0x164 */
    volatile INT32                   HdmiFraction;            /* 0x168 */
    UINT32 Reserved15[1];                           /* 0x16C */
    ZELV_JDIV_SCALER_REG_u           HdmiPrescaler;           /* 0x170 */
    UINT32 Reserved16[24];                          /* 0x174 */
    ZELV_USE_COMMON_VO_CLOCK_REG_u   VoutLcdUseVoutTvClk;     /* 0x1D4 */
    UINT32 Reserved17[7];                           /* 0x1D8 */
    ZELV_JDIV_SCALER_REG_u           IdspPostscaler;          /* 0x1F4 */
    UINT32 Reserved18[25];                          /* 0x1F8 */
    ZELV_RCT_WORD_REG_u              RawLockStatus;           /* 0x25C */
    UINT32 Reserved19[1];                           /* 0x260 */
    ZELV_PLL_CTRL_REG_u              CortexCtrl;              /* 0x264 */
    volatile INT32                   CortexFraction;          /* 0x268 */
    ZELV_PLL_CTRL2_REG_u             CortexCtrl2;             /* 0x26C */
    ZELV_PLL_CTRL3_REG_u             CortexCtrl3;             /* 0x270 */
    UINT32 Reserved20[40];                          /* 0x274 */
    ZELV_GPIO_DS_CTRL_REG_s          IoCtrlGpioDS[4];         /* 0x314 */
    UINT32 Reserved21[94];                          /* 0x334 */
    ZELV_PLL_CTRL_REG_u              SdCtrl;                  /* 0x4AC */
    volatile INT32                   SdFraction;              /* 0x4B0 */
    ZELV_PLL_CTRL2_REG_u             SdCtrl2;                 /* 0x4B4 */
    ZELV_PLL_CTRL3_REG_u             SdCtrl3;                 /* 0x4B8 */
    UINT32 Reserved22[25];                          /* 0x4BC */
    ZELV_PLL_CTRL_REG_u              EnetCtrl;                /* 0x520 */
    volatile INT32                   EnetFraction;            /* 0x524 */
    ZELV_PLL_CTRL2_REG_u             EnetCtrl2;               /* 0x528 */
    ZELV_PLL_CTRL3_REG_u             EnetCtrl3;               /* 0x52C */
    UINT32 Reserved23[1];                           /* 0x530 */
    ZELV_JDIV_SCALER_REG_u           EnetPostscaler;          /* 0x534 */
} ZELV_RCT_REG_s;

static_assert(sizeof(ZELV_RCT_REG_s) == 0x538, "clock/reset controller block");
static_assert(offsetof(ZELV_RCT_REG_s, CoreCtrl) == 0x000, "");
static_assert(offsetof(ZELV_RCT_REG_s, CoreFraction) == 0x004, "");
static_assert(offsetof(ZELV_RCT_REG_s, SensorCtrl) == 0x024, "");
static_assert(offsetof(ZELV_RCT_REG_s, SensorFraction) == 0x028, "");
static_assert(offsetof(ZELV_RCT_REG_s, LockStatus) == 0x02C, "");
static_assert(offsetof(ZELV_RCT_REG_s, SensorPostscaler) == 0x030, "");
static_assert(offsetof(ZELV_RCT_REG_s, UartDivider) == 0x038, "");
static_assert(offsetof(ZELV_RCT_REG_s, SensorPrescaler) == 0x04C, "");
static_assert(offsetof(ZELV_RCT_REG_s, AudioCtrl) == 0x054, "");
static_assert(offsetof(ZELV_RCT_REG_s, AudioFraction) == 0x058, "");
static_assert(offsetof(ZELV_RCT_REG_s, AudioPostscaler) == 0x05C, "");
static_assert(offsetof(ZELV_RCT_REG_s, AudioPrescaler) == 0x060, "");
static_assert(offsetof(ZELV_RCT_REG_s, SoftReset1) == 0x074, "");
static_assert(offsetof(ZELV_RCT_REG_s, AudioRefClkCtrl0) == 0x0A4, "");
static_assert(offsetof(ZELV_RCT_REG_s, AudioExtClkCtrl) == 0x0A8, "");
static_assert(offsetof(ZELV_RCT_REG_s, HdmiRefClkCtrl) == 0x0AC, "");
static_assert(offsetof(ZELV_RCT_REG_s, AudioRefClkCtrl1) == 0x0B4, "");
static_assert(offsetof(ZELV_RCT_REG_s, VoutTvRefClkCtrl1) == 0x0B8, "");
static_assert(offsetof(ZELV_RCT_REG_s, VoutLcdCtrl) == 0x0C0, "");
static_assert(offsetof(ZELV_RCT_REG_s, VoutLcdFraction) == 0x0C4, "");
static_assert(offsetof(ZELV_RCT_REG_s, VoutLcdPrescaler) == 0x0C8, "");
static_assert(offsetof(ZELV_RCT_REG_s, VoutLcdPostscaler) == 0x0CC, "");
static_assert(offsetof(ZELV_RCT_REG_s, VoutLcdRefClkCtrl1) == 0x0D0, "");
static_assert(offsetof(ZELV_RCT_REG_s, VoutLcdRefClkCtrl0) == 0x0D8, "");
static_assert(offsetof(ZELV_RCT_REG_s, DdrCtrl) == 0x0DC, "");
static_assert(offsetof(ZELV_RCT_REG_s, DdrFraction) == 0x0E0, "");
static_assert(offsetof(ZELV_RCT_REG_s, IdspCtrl) == 0x0E4, "");
static_assert(offsetof(ZELV_RCT_REG_s, IdspFraction) == 0x0E8, "");
static_assert(offsetof(ZELV_RCT_REG_s, CoreCtrl2) == 0x100, "");
static_assert(offsetof(ZELV_RCT_REG_s, CoreCtrl3) == 0x104, "");
static_assert(offsetof(ZELV_RCT_REG_s, IdspCtrl2) == 0x108, "");
static_assert(offsetof(ZELV_RCT_REG_s, IdspCtrl3) == 0x10C, "");
static_assert(offsetof(ZELV_RCT_REG_s, DdrCtrl2) == 0x110, "");
static_assert(offsetof(ZELV_RCT_REG_s, DdrCtrl3) == 0x114, "");
static_assert(offsetof(ZELV_RCT_REG_s, SensorCtrl2) == 0x11C, "");
static_assert(offsetof(ZELV_RCT_REG_s, SensorCtrl3) == 0x120, "");
static_assert(offsetof(ZELV_RCT_REG_s, AudioCtrl2) == 0x124, "");
static_assert(offsetof(ZELV_RCT_REG_s, AudioCtrl3) == 0x12C, "");
static_assert(offsetof(ZELV_RCT_REG_s, VoutLcdCtrl2) == 0x13C, "");
static_assert(offsetof(ZELV_RCT_REG_s, VoutLcdCtrl3) == 0x140, "");
static_assert(offsetof(ZELV_RCT_REG_s, HdmiCtrl2) == 0x150, "");
static_assert(offsetof(ZELV_RCT_REG_s, HdmiCtrl3) == 0x154, "");
static_assert(offsetof(ZELV_RCT_REG_s, HdmiCtrl) == 0x164, "");
static_assert(offsetof(ZELV_RCT_REG_s, HdmiFraction) == 0x168, "");
static_assert(offsetof(ZELV_RCT_REG_s, HdmiPrescaler) == 0x170, "");
static_assert(offsetof(ZELV_RCT_REG_s, VoutLcdUseVoutTvClk) == 0x1D4, "");
static_assert(offsetof(ZELV_RCT_REG_s, IdspPostscaler) == 0x1F4, "");
static_assert(offsetof(ZELV_RCT_REG_s, RawLockStatus) == 0x25C, "");
static_assert(offsetof(ZELV_RCT_REG_s, CortexCtrl) == 0x264, "");
static_assert(offsetof(ZELV_RCT_REG_s, CortexFraction) == 0x268, "");
static_assert(offsetof(ZELV_RCT_REG_s, CortexCtrl2) == 0x26C, "");
static_assert(offsetof(ZELV_RCT_REG_s, CortexCtrl3) == 0x270, "");
static_assert(offsetof(ZELV_RCT_REG_s, IoCtrlGpioDS) == 0x314, "");
static_assert(offsetof(ZELV_RCT_REG_s, SdCtrl) == 0x4AC, "");
static_assert(offsetof(ZELV_RCT_REG_s, SdFraction) == 0x4B0, "");
static_assert(offsetof(ZELV_RCT_REG_s, SdCtrl2) == 0x4B4, "");
static_assert(offsetof(ZELV_RCT_REG_s, SdCtrl3) == 0x4B8, "");
static_assert(offsetof(ZELV_RCT_REG_s, EnetCtrl) == 0x520, "");
static_assert(offsetof(ZELV_RCT_REG_s, EnetFraction) == 0x524, "");
static_assert(offsetof(ZELV_RCT_REG_s, EnetCtrl2) == 0x528, "");
static_assert(offsetof(ZELV_RCT_REG_s, EnetCtrl3) == 0x52C, "");
static_assert(offsetof(ZELV_RCT_REG_s, EnetPostscaler) == 0x534, "");

#define ZELV_RCT_REG_BASE 0xEC170000u
static ZELV_RCT_REG_s *const pZelvRCT_Reg = (ZELV_RCT_REG_s *)ZELV_RCT_REG_BASE;

/* Image of one PLL's six registers, in the column order of the address table. */
typedef struct _ZELV_PLL_REGS_VAL_s_ {
    ZELV_PLL_CTRL_REG_u    Ctrl;
    ZELV_PLL_CTRL2_REG_u   Ctrl2;
    ZELV_PLL_CTRL3_REG_u   Ctrl3;
    INT32                  Fraction;
    ZELV_JDIV_SCALER_REG_u Prescaler;
    ZELV_JDIV_SCALER_REG_u Postscaler;
} ZELV_PLL_REGS_VAL_s;
static_assert(sizeof(ZELV_PLL_REGS_VAL_s) == 24, "");

/* Columns of PllCtrlRegsAddrTable. */
enum {
    ZELV_PLL_REG_CTRL = 0,
    ZELV_PLL_REG_CTRL2,
    ZELV_PLL_REG_CTRL3,
    ZELV_PLL_REG_FRACTION,
    ZELV_PLL_REG_PRESCALER,
    ZELV_PLL_REG_POSTSCALER,
    ZELV_NUM_PLL_REG
};

/* Absolute register addresses of each PLL; 0: the PLL has no such register. */
extern const UINT32 PllCtrlRegsAddrTable[ZELV_NUM_PLL][ZELV_NUM_PLL_REG];

int ZelvCSL_PllGetRegsVal(int PllIdx, ZELV_PLL_REGS_VAL_s *pRegsVal);
int ZelvCSL_PllSetRegsVal(int PllIdx, ZELV_PLL_REGS_VAL_s *pCurRegsVal, ZELV_PLL_REGS_VAL_s *pNewRegsVal);
int ZelvCSL_PllPowerDown(int PllIdx);

#endif /* ZELV_CSL_PLL_H */
