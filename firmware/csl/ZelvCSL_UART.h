/*
 * UART register block and register layer.
 */
#ifndef ZELV_CSL_UART_H
#define ZELV_CSL_UART_H

#include <stddef.h>

#include "ZelvReg.h"
#include "ZelvTypes.h"

typedef enum _ZELV_UART_PARITY_e_ : UINT8 {
    ZELV_UART_PARITY_NONE = 0,
    ZELV_UART_PARITY_EVEN,
    ZELV_UART_PARITY_ODD,
} ZELV_UART_PARITY_e;

typedef enum _ZELV_UART_FLOW_CTRL_e_ : UINT8 {
    ZELV_UART_FLOW_CTRL_NONE = 0,
    ZELV_UART_FLOW_CTRL_HARDWARE,
    ZELV_UART_FLOW_CTRL_SOFTWARE,
} ZELV_UART_FLOW_CTRL_e;

/* Values of LineCtrl.DataBits. */
enum _ZELV_UART_DATA_BIT_e_ : UINT8 {
    ZELV_UART_DATA_5_BIT = 0,
    ZELV_UART_DATA_6_BIT,
    ZELV_UART_DATA_7_BIT,
    ZELV_UART_DATA_8_BIT,
};

enum _ZELV_UART_STOP_e_ : UINT8 {
    ZELV_UART_STOP_1_BIT = 0,
    ZELV_UART_STOP_1D5_BIT,
    ZELV_UART_STOP_2_BIT,
};

/* A word of the block that the system does not use. */
typedef union _ZELV_UART_WORD_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Value:32;
    } Bits;
} ZELV_UART_WORD_REG_u;
ZELV_REG_UNION_CHECK(ZELV_UART_WORD_REG_u);

typedef union _ZELV_UART_DATA_BUF_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 DataByte:8;
        UINT32 Reserved:24;
    } Bits;
} ZELV_UART_DATA_BUF_REG_u;
ZELV_REG_UNION_CHECK(ZELV_UART_DATA_BUF_REG_u);

typedef union _ZELV_UART_DIVIDER_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Value:8;
        UINT32 Reserved:24;
    } Bits;
} ZELV_UART_DIVIDER_REG_u;
ZELV_REG_UNION_CHECK(ZELV_UART_DIVIDER_REG_u);

typedef union _ZELV_UART_LINE_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 DataBits:2;       /* [1:0] */
        UINT32 StopBits:1;       /* [2] */
        UINT32 ParityEnable:1;   /* [3] */
        UINT32 EvenParity:1;     /* [4] */
        UINT32 Reserved0:1;      /* [5] */
        UINT32 BreakCtrl:1;      /* [6] */
        UINT32 DLAB:1;           /* [7] divisor latch access */
        UINT32 Reserved1:24;     /* [31:8] */
    } Bits;
} ZELV_UART_LINE_CTRL_REG_u;
ZELV_REG_UNION_CHECK(ZELV_UART_LINE_CTRL_REG_u);

typedef union _ZELV_UART_MODEM_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 DTR:1;            /* [0] */
        UINT32 RTS:1;            /* [1] */
        UINT32 OUT1:1;           /* [2] */
        UINT32 OUT2:1;           /* [3] */
        UINT32 LoopBack:1;       /* [4] */
        UINT32 AutoFlowCtrl:1;   /* [5] */
        UINT32 Reserved:26;      /* [31:6] */
    } Bits;
} ZELV_UART_MODEM_CTRL_REG_u;
ZELV_REG_UNION_CHECK(ZELV_UART_MODEM_CTRL_REG_u);

typedef union _ZELV_UART_LINE_STATUS_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 DataReady:1;      /* [0] */
        UINT32 OverrunError:1;   /* [1] */
        UINT32 ParityError:1;    /* [2] */
        UINT32 FramingError:1;   /* [3] */
        UINT32 BreakIrq:1;       /* [4] */
        UINT32 TxFifoEmpty:1;    /* [5] */
        UINT32 TxEmpty:1;        /* [6] */
        UINT32 RxFifoError:1;    /* [7] */
        UINT32 Reserved:24;
    } Bits;
} ZELV_UART_LINE_STATUS_REG_u;
ZELV_REG_UNION_CHECK(ZELV_UART_LINE_STATUS_REG_u);

#define ZELV_UART_LINE_STATUS_TX_EMPTY 0x40u

typedef struct _ZELV_UART_REG_s_ {
    union {
        struct {
            ZELV_UART_DATA_BUF_REG_u DataBuf;     /* 0x00 */
            ZELV_UART_WORD_REG_u     IrqEnable;   /* 0x04 */
        } Dlab0;
        struct {
            ZELV_UART_DIVIDER_REG_u DividerLow;   /* 0x00 */
            ZELV_UART_DIVIDER_REG_u DividerHigh;  /* 0x04 */
        } Dlab1;
    } Offset0;
    union {
        ZELV_UART_WORD_REG_u IrqID;     /* read */
        ZELV_UART_WORD_REG_u FifoCtrl;  /* write */
    } Offset8;                                    /* 0x08 */
    ZELV_UART_LINE_CTRL_REG_u   LineCtrl;         /* 0x0C */
    ZELV_UART_MODEM_CTRL_REG_u  ModemCtrl;        /* 0x10 */
    ZELV_UART_LINE_STATUS_REG_u LineStatus;       /* 0x14 */
    ZELV_UART_WORD_REG_u        ModemStatus;      /* 0x18 */
    ZELV_UART_WORD_REG_u        Scratchpad;       /* 0x1C */
    UINT32                      Reserved[2];      /* 0x20 */
    ZELV_UART_WORD_REG_u        DmaCtrl;          /* 0x28 */
    UINT32                      Reserved1[5];     /* 0x2C */
    union {
        ZELV_UART_WORD_REG_u TxHold[8];
        ZELV_UART_WORD_REG_u RxBuf[8];
    } BurstTransaction;                           /* 0x40 */
    UINT32                      Reserved2[7];     /* 0x60 */
    ZELV_UART_WORD_REG_u        Status;           /* 0x7C */
    ZELV_UART_WORD_REG_u        TxFifoDataSize;   /* 0x80 */
    ZELV_UART_WORD_REG_u        RxFifoDataSize;   /* 0x84 */
    ZELV_UART_WORD_REG_u        ResetCtrl;        /* 0x88 */
    UINT32                      Reserved3[6];     /* 0x8C */
    ZELV_UART_WORD_REG_u        HaltTx;           /* 0xA4 */
    UINT32                      Reserved4[19];    /* 0xA8 */
    ZELV_UART_WORD_REG_u        Info;             /* 0xF4 */
    ZELV_UART_WORD_REG_u        Version;          /* 0xF8 */
    ZELV_UART_WORD_REG_u        PeripheralID;     /* 0xFC */
} ZELV_UART_REG_s;

static_assert(sizeof(ZELV_UART_REG_s) == 256, "UART block is 256 bytes");
static_assert(offsetof(ZELV_UART_REG_s, Offset0.Dlab0.DataBuf) == 0x00, "");
static_assert(offsetof(ZELV_UART_REG_s, Offset0.Dlab0.IrqEnable) == 0x04, "");
static_assert(offsetof(ZELV_UART_REG_s, Offset0.Dlab1.DividerLow) == 0x00, "");
static_assert(offsetof(ZELV_UART_REG_s, Offset0.Dlab1.DividerHigh) == 0x04, "");
static_assert(offsetof(ZELV_UART_REG_s, Offset8) == 0x08, "");
static_assert(offsetof(ZELV_UART_REG_s, LineCtrl) == 0x0C, "");
static_assert(offsetof(ZELV_UART_REG_s, ModemCtrl) == 0x10, "");
static_assert(offsetof(ZELV_UART_REG_s, LineStatus) == 0x14, "");
static_assert(offsetof(ZELV_UART_REG_s, ModemStatus) == 0x18, "");
static_assert(offsetof(ZELV_UART_REG_s, Scratchpad) == 0x1C, "");
static_assert(offsetof(ZELV_UART_REG_s, DmaCtrl) == 0x28, "");
static_assert(offsetof(ZELV_UART_REG_s, BurstTransaction) == 0x40, "");
static_assert(offsetof(ZELV_UART_REG_s, Status) == 0x7C, "");
static_assert(offsetof(ZELV_UART_REG_s, TxFifoDataSize) == 0x80, "");
static_assert(offsetof(ZELV_UART_REG_s, RxFifoDataSize) == 0x84, "");
static_assert(offsetof(ZELV_UART_REG_s, ResetCtrl) == 0x88, "");
static_assert(offsetof(ZELV_UART_REG_s, HaltTx) == 0xA4, "");
static_assert(offsetof(ZELV_UART_REG_s, Info) == 0xF4, "");
static_assert(offsetof(ZELV_UART_REG_s, Version) == 0xF8, "");
static_assert(offsetof(ZELV_UART_REG_s, PeripheralID) == 0xFC, "");

/* The console UART. */
static ZELV_UART_REG_s *const pZelvUart0Reg = (ZELV_UART_REG_s *)0xE8005000u;

void ZelvCSL_UartSetDivider(ZELV_UART_REG_s *pUartReg, UINT32 Value);
void ZelvCSL_UartSetParity(ZELV_UART_REG_s *pUartReg, ZELV_UART_PARITY_e Parity);
void ZelvCSL_UartSetFlowCtrl(ZELV_UART_REG_s *pUartReg, ZELV_UART_FLOW_CTRL_e FlowCtrl);

#endif /* ZELV_CSL_UART_H */
