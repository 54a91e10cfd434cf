/*
 * NAND controller: register block at 0xE0001100 and its register layer.
 */
#ifndef ZELV_CSL_NAND_H
#define ZELV_CSL_NAND_H

#include "ZelvReg.h"
#include "ZelvTypes.h"

#define ZELV_NAND_REG_BASE 0xE0001100u

/* Command codes of the Command register, bits 3-0. */
#define ZELV_NAND_CMD_NOP     0x0u
#define ZELV_NAND_CMD_RESET   0x2u
#define ZELV_NAND_CMD_ERASE   0x9u
#define ZELV_NAND_CMD_READ_ID 0xAu

typedef union _ZELV_NAND_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 DataBusWidth:      2;  /* [1:0] */
        UINT32 ExternalBanks:     2;  /* [3:2] */
        UINT32 FlashChipSize:     3;  /* [6:4] */
        UINT32 FlashDataBus:      1;  /* [7] */
        UINT32 InterruptEnable:   1;  /* [8] */
        UINT32 WriteProtect:      1;  /* [9] */
        UINT32 WriteStatusUpdate: 1;  /* [10] */
        UINT32 Reserved:          5;  /* [15:11] */
        UINT32 EccGenEnable:      2;  /* [17:16] */
        UINT32 EccCheckEnable:    2;  /* [19:18] */
        UINT32 CopyEnable:        1;  /* [20] */
        UINT32 CopyConfirm:       1;  /* [21] */
        UINT32 ReadConfirm:       1;  /* [22] */
        UINT32 ReadIDFour:        1;  /* [23] */
        UINT32 PageAddrThree:     1;  /* [24] */
        UINT32 ColumnAddrTwo:     1;  /* [25] */
        UINT32 SpareEnable:       1;  /* [26] */
        UINT32 SpareAddr:         1;  /* [27] */
        UINT32 AddressHi:         2;  /* [29:28] */
        UINT32 Reserved1:         2;  /* [31:30] */
    } Bits;
} ZELV_NAND_CTRL_REG_u;

typedef union _ZELV_NAND_CMD_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Command: 4;   /* [3:0] reads 0 once the command has finished */
        UINT32 Address: 28;  /* [31:4] */
    } Bits;
} ZELV_NAND_CMD_REG_u;

typedef union _ZELV_NAND_TIMING0_REG_u_ {
    UINT32 Data;
    struct { UINT32 TDS: 8; UINT32 TCS: 8; UINT32 TAls: 8; UINT32 TCls: 8; } Bits;
} ZELV_NAND_TIMING0_REG_u;

typedef union _ZELV_NAND_TIMING1_REG_u_ {
    UINT32 Data;
    struct { UINT32 TDH: 8; UINT32 TCH: 8; UINT32 TAlh: 8; UINT32 TClh: 8; } Bits;
} ZELV_NAND_TIMING1_REG_u;

typedef union _ZELV_NAND_TIMING2_REG_u_ {
    UINT32 Data;
    struct { UINT32 TRR: 8; UINT32 TWB: 8; UINT32 TWH: 8; UINT32 TWP: 8; } Bits;
} ZELV_NAND_TIMING2_REG_u;

typedef union _ZELV_NAND_TIMING3_REG_u_ {
    UINT32 Data;
    struct { UINT32 TCeh: 8; UINT32 TRB: 8; UINT32 TReh: 8; UINT32 TRP: 8; } Bits;
} ZELV_NAND_TIMING3_REG_u;

typedef union _ZELV_NAND_TIMING4_REG_u_ {
    UINT32 Data;
    struct { UINT32 TIR: 8; UINT32 TWhr: 8; UINT32 TClr: 8; UINT32 TRDelay: 8; } Bits;
} ZELV_NAND_TIMING4_REG_u;

typedef union _ZELV_NAND_TIMING5_REG_u_ {
    UINT32 Data;
    struct { UINT32 TAR: 8; UINT32 TRhz: 8; UINT32 TWW: 8; UINT32 Reserved: 8; } Bits;
} ZELV_NAND_TIMING5_REG_u;

typedef struct _ZELV_NAND_TIMING_CTRL_s_ {
    ZELV_NAND_TIMING0_REG_u Timing0;
    ZELV_NAND_TIMING1_REG_u Timing1;
    ZELV_NAND_TIMING2_REG_u Timing2;
    ZELV_NAND_TIMING3_REG_u Timing3;
    ZELV_NAND_TIMING4_REG_u Timing4;
    ZELV_NAND_TIMING5_REG_u Timing5;
} ZELV_NAND_TIMING_CTRL_s;

typedef union _ZELV_NAND_STATUS_REG_u_ {
    UINT32 Data;
    struct { UINT32 Status0: 8; UINT32 Status1: 8; UINT32 Status2: 8; UINT32 Status3: 8; } Bits;
} ZELV_NAND_STATUS_REG_u;

typedef union _ZELV_NAND_ID_REG_u_ {
    UINT32 Data;
    struct { UINT32 ID4: 8; UINT32 ID3: 8; UINT32 DeviceID: 8; UINT32 MakerID: 8; } Bits;
} ZELV_NAND_ID_REG_u;

typedef union _ZELV_NAND_LENGTH_REG_u_ {
    UINT32 Data;
    struct { UINT32 Length: 32; } Bits;
} ZELV_NAND_LENGTH_REG_u;

typedef union _ZELV_NAND_INT_REG_u_ {
    UINT32 Data;
    struct { UINT32 CmdDoneInt: 1; UINT32 Reserved: 31; } Bits;
} ZELV_NAND_INT_REG_u;

typedef union _ZELV_NAND_READ_CMD_WORD_REG_u_ {
    UINT32 Data;
    struct { UINT32 Word: 32; } Bits;
} ZELV_NAND_READ_CMD_WORD_REG_u;

typedef union _ZELV_NAND_PROG_CMD_WORD_REG_u_ {
    UINT32 Data;
    struct { UINT32 Word: 32; } Bits;
} ZELV_NAND_PROG_CMD_WORD_REG_u;

typedef union _ZELV_NAND_EXT_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 SpareDouble: 1;   /* [0] */
        UINT32 Reserved:    22;  /* [22:1] */
        UINT32 ReadIDFive:  1;   /* [23] */
        UINT32 Reserved1:   8;   /* [31:24] */
    } Bits;
} ZELV_NAND_EXT_CTRL_REG_u;

typedef union _ZELV_NAND_EXT_ID_REG_u_ {
    UINT32 Data;
    struct { UINT32 ID5: 8; UINT32 Reserved: 24; } Bits;
} ZELV_NAND_EXT_ID_REG_u;

ZELV_REG_UNION_CHECK(ZELV_NAND_CTRL_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_CMD_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_TIMING0_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_TIMING1_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_TIMING2_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_TIMING3_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_TIMING4_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_TIMING5_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_STATUS_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_ID_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_LENGTH_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_INT_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_READ_CMD_WORD_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_PROG_CMD_WORD_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_EXT_CTRL_REG_u);
ZELV_REG_UNION_CHECK(ZELV_NAND_EXT_ID_REG_u);

typedef struct _ZELV_NAND_REG_s_ {
    UINT32                        Reserved[8];  /* 0x00 */
    ZELV_NAND_CTRL_REG_u          Ctrl;         /* 0x20 */
    ZELV_NAND_CMD_REG_u           Command;      /* 0x24 */
    ZELV_NAND_TIMING0_REG_u       Timing0;      /* 0x28 */
    ZELV_NAND_TIMING1_REG_u       Timing1;      /* 0x2C */
    ZELV_NAND_TIMING2_REG_u       Timing2;      /* 0x30 */
    ZELV_NAND_TIMING3_REG_u       Timing3;      /* 0x34 */
    ZELV_NAND_TIMING4_REG_u       Timing4;      /* 0x38 */
    ZELV_NAND_TIMING5_REG_u       Timing5;      /* 0x3C */
    ZELV_NAND_STATUS_REG_u        Status;       /* 0x40 */
    ZELV_NAND_ID_REG_u            ID;           /* 0x44 */
    UINT32                        CopyAddr;     /* 0x48 */
    ZELV_NAND_LENGTH_REG_u        Length;       /* 0x4C */
    ZELV_NAND_INT_REG_u           Interrupt;    /* 0x50 */
    ZELV_NAND_READ_CMD_WORD_REG_u RdCmdWord;    /* 0x54 */
    ZELV_NAND_PROG_CMD_WORD_REG_u PgCmdWord;    /* 0x58 */
    ZELV_NAND_EXT_CTRL_REG_u      ExtCtrl;      /* 0x5C */
    ZELV_NAND_EXT_ID_REG_u        ID5;          /* 0x60 */
} ZELV_NAND_REG_s;

static_assert(sizeof(ZELV_NAND_REG_s) == 0x64, "NAND controller block");
static_assert(offsetof(ZELV_NAND_REG_s, Ctrl) == 0x20, "");
static_assert(offsetof(ZELV_NAND_REG_s, Command) == 0x24, "");
static_assert(offsetof(ZELV_NAND_REG_s, Timing0) == 0x28, "");
static_assert(offsetof(ZELV_NAND_REG_s, Timing5) == 0x3C, "");
static_assert(offsetof(ZELV_NAND_REG_s, Status) == 0x40, "");
static_assert(offsetof(ZELV_NAND_REG_s, ID) == 0x44, "");
static_assert(offsetof(ZELV_NAND_REG_s, CopyAddr) == 0x48, "");
static_assert(offsetof(ZELV_NAND_REG_s, Length) == 0x4C, "");
static_assert(offsetof(ZELV_NAND_REG_s, Interrupt) == 0x50, "");
static_assert(offsetof(ZELV_NAND_REG_s, RdCmdWord) == 0x54, "");
static_assert(offsetof(ZELV_NAND_REG_s, PgCmdWord) == 0x58, "");
static_assert(offsetof(ZELV_NAND_REG_s, ExtCtrl) == 0x5C, "");
static_assert(offsetof(ZELV_NAND_REG_s, ID5) == 0x60, "");

static ZELV_NAND_REG_s *const pZelvNAND_Reg = (ZELV_NAND_REG_s *)ZELV_NAND_REG_BASE;

void ZelvCSL_NandSetTiming(UINT32 Timing0, UINT32 Timing1, UINT32 Timing2,
                           UINT32 Timing3, UINT32 Timing4, UINT32 Timing5);
void ZelvCSL_NandEnableBch(UINT32 EccBits, UINT32 SpareSize);
void ZelvCSL_NandDisableBch(void);

void ZelvCSL_NandWaitInt(void);
void ZelvCSL_NandReset(void);
void ZelvCSL_NandReadID4Cmd(void);
void ZelvCSL_NandReadID5Cmd(void);
UINT32 ZelvCSL_NandReadID4Result(void);
UINT32 ZelvCSL_NandReadStatusResult(void);
void ZelvCSL_NandErase(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr);
void ZelvCSL_NandReadDsm(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr);
void ZelvCSL_NandProgramDsm(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr);
void ZelvCSL_NandReadNormal(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr, UINT32 Area);
void ZelvCSL_NandProgramNormal(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr, UINT32 Area);

#endif /* ZELV_CSL_NAND_H */
