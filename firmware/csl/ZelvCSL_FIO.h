/*
 * Flash I/O controller (FIO): register block at 0xE0001000 and its register
 * layer: DMA address and control word of a page transfer, the DMA status and
 * ECC report decoders.
 */
#ifndef ZELV_CSL_FIO_H
#define ZELV_CSL_FIO_H

#include "ZelvReg.h"
#include "ZelvTypes.h"

#define ZELV_FIO_REG_BASE 0xE0001000u

typedef union _ZELV_FIO_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Reserved:        1;  /* [0] */
        UINT32 RandomReadMode:  1;  /* [1] */
        UINT32 EccEnable:       1;  /* [2] */
        UINT32 StopOnError:     1;  /* [3] */
        UINT32 SpareReadEnable: 1;  /* [4] */
        UINT32 Bch8Bits:        1;  /* [5] */
        UINT32 BchEnable:       1;  /* [6] */
        UINT32 Reserved1:       1;  /* [7] */
        UINT32 SDPresent:       1;  /* [8] */
        UINT32 Reserved2:       7;  /* [15:9] */
        UINT32 DmaRequest:      1;  /* [16] */
        UINT32 DmaAck:          1;  /* [17] */
        UINT32 Reserved3:       14; /* [31:18] */
    } Bits;
} ZELV_FIO_CTRL_REG_u;

typedef union _ZELV_FIO_STATUS_REG_u_ {
    UINT32 Data;
    struct { UINT32 FlashCmdDoneInt: 1; UINT32 Reserved: 31; } Bits;
} ZELV_FIO_STATUS_REG_u;

typedef union _ZELV_FIO_DMA_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 TxByteCount:    22; /* [21:0] bytes of the whole transfer */
        UINT32 BusXfrSize:     2;  /* [23:22] */
        UINT32 BurstBlockSize: 4;  /* [27:24] */
        UINT32 MemTarget:      2;  /* [29:28] */
        UINT32 ReadMem:        1;  /* [30] 1: the transfer reads memory (program) */
        UINT32 DmaEnable:      1;  /* [31] */
    } Bits;
} ZELV_FIO_DMA_CTRL_REG_u;

typedef union _ZELV_FIO_DMA_STATUS_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 XfrByteCount: 22; /* [21:0] */
        UINT32 Reserved:     2;  /* [23:22] */
        UINT32 DmaDone:      1;  /* [24] */
        UINT32 AddrError:    1;  /* [25] */
        UINT32 ReadError:    1;  /* [26] */
        UINT32 Reserved1:    5;  /* [31:27] */
    } Bits;
} ZELV_FIO_DMA_STATUS_REG_u;

typedef union _ZELV_FIO_DSM_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 SpareJumpSize: 4;  /* [3:0] */
        UINT32 MainJumpSize:  4;  /* [7:4] */
        UINT32 Reserved:      23; /* [30:8] */
        UINT32 DsmEnable:     1;  /* [31] */
    } Bits;
} ZELV_FIO_DSM_CTRL_REG_u;

typedef union _ZELV_FIO_ECC_REPORT_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 EccRptBlock:  15; /* [14:0] */
        UINT32 Reserved:     15; /* [29:15] */
        UINT32 EccFailed:    1;  /* [30] */
        UINT32 EccCorrected: 1;  /* [31] */
    } Bits;
} ZELV_FIO_ECC_REPORT_REG_u;

ZELV_REG_UNION_CHECK(ZELV_FIO_CTRL_REG_u);
ZELV_REG_UNION_CHECK(ZELV_FIO_STATUS_REG_u);
ZELV_REG_UNION_CHECK(ZELV_FIO_DMA_CTRL_REG_u);
ZELV_REG_UNION_CHECK(ZELV_FIO_DMA_STATUS_REG_u);
ZELV_REG_UNION_CHECK(ZELV_FIO_DSM_CTRL_REG_u);
ZELV_REG_UNION_CHECK(ZELV_FIO_ECC_REPORT_REG_u);

typedef struct _ZELV_FIO_REG_s_ {
    ZELV_FIO_CTRL_REG_u       FioCtrl;      /* 0x00 */
    ZELV_FIO_STATUS_REG_u     FioStatus;    /* 0x04 */
    UINT32                    Reserved[30]; /* 0x08 */
    ZELV_FIO_DMA_CTRL_REG_u   DmaCtrl;      /* 0x80 */
    UINT32                    DmaAddr;      /* 0x84 */
    UINT32                    Reserved1;    /* 0x88 */
    ZELV_FIO_DMA_STATUS_REG_u DmaStatus;    /* 0x8C */
    UINT32                    Reserved2[4]; /* 0x90 */
    ZELV_FIO_DSM_CTRL_REG_u   DsmCtrl;      /* 0xA0 */
    ZELV_FIO_ECC_REPORT_REG_u EccRpt;       /* 0xA4 */
} ZELV_FIO_REG_s;

static_assert(sizeof(ZELV_FIO_REG_s) == 168, "flash I/O controller block");
static_assert(offsetof(ZELV_FIO_REG_s, FioCtrl) == 0x00, "");
static_assert(offsetof(ZELV_FIO_REG_s, FioStatus) == 0x04, "");
static_assert(offsetof(ZELV_FIO_REG_s, DmaCtrl) == 0x80, "");
static_assert(offsetof(ZELV_FIO_REG_s, DmaAddr) == 0x84, "");
static_assert(offsetof(ZELV_FIO_REG_s, DmaStatus) == 0x8C, "");
static_assert(offsetof(ZELV_FIO_REG_s, DsmCtrl) == 0xA0, "");
static_assert(offsetof(ZELV_FIO_REG_s, EccRpt) == 0xA4, "");

static ZELV_FIO_REG_s *const pZelvFIO_Reg = (ZELV_FIO_REG_s *)ZELV_FIO_REG_BASE;

/* FIO DMA address and control word: DmaAddr first, DmaCtrl (the start) last. */
void ZelvCSL_FioDmaDsmSetup(UINT32 ReadMem, UINT32 Addr, UINT32 MainLen, UINT32 SpareLen);
void ZelvCSL_FioDmaSetup(UINT32 ReadMem, UINT32 Addr, UINT32 Len);

/* -1 read error, -2 address error, else 0. */
int ZelvCSL_FioDmaParseStatus(ZELV_FIO_DMA_STATUS_REG_u *pFioDmaStatus);
/* -2 failed, -1 corrected, else 0. */
int ZelvCSL_FioParseEccRpt(ZELV_FIO_ECC_REPORT_REG_u *pEccRpt);

#endif /* ZELV_CSL_FIO_H */
