/*
 * Flash DMA engine (FDMA): register block at 0xE0012000, the descriptor
 * format it reads from DRAM, and its register layer.
 */
#ifndef ZELV_CSL_DMA_H
#define ZELV_CSL_DMA_H

#include "ZelvReg.h"
#include "ZelvTypes.h"

#define ZELV_FDMA_REG_BASE   0xE0012000u
#define ZELV_FDMA_FIFO_BASE  0xE0000000u   /* flash data window */
#define ZELV_DMA_CHANNEL_FDMA 0

/* Status bits a transfer is judged by: AddrError, BusError, MemError. */
#define ZELV_DMA_STATUS_ERROR_MASK 0x06800000u

typedef union _ZELV_DMA_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Count:        22; /* [21:0] */
        UINT32 BusDataSize:  2;  /* [23:22] */
        UINT32 BusBlockSize: 3;  /* [26:24] */
        UINT32 NoBusAddrInc: 1;  /* [27] */
        UINT32 ReadMem:      1;  /* [28] */
        UINT32 WriteMem:     1;  /* [29] */
        UINT32 DescMode:     1;  /* [30] */
        UINT32 Enable:       1;  /* [31] */
    } Bits;
} ZELV_DMA_CTRL_REG_u;

typedef union _ZELV_DMA_MAIN_STATUS_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Count:             22; /* [21:0] */
        UINT32 DmaDone:           1;  /* [22] */
        UINT32 AddrError:         1;  /* [23] */
        UINT32 BusReadWriteError: 1;  /* [24] */
        UINT32 BusError:          1;  /* [25] */
        UINT32 MemError:          1;  /* [26] */
        UINT32 DescDmaDone:       1;  /* [27] */
        UINT32 DescChainDone:     1;  /* [28] */
        UINT32 DescAddrError:     1;  /* [29] */
        UINT32 DescDmaError:      1;  /* [30] */
        UINT32 DescMemError:      1;  /* [31] */
    } Bits;
} ZELV_DMA_MAIN_STATUS_REG_u;

typedef union _ZELV_DMA_SPARE_STATUS_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Count:         22; /* [21:0] */
        UINT32 DmaDone:       1;  /* [22] */
        UINT32 AddrError:     1;  /* [23] */
        UINT32 Reserved:      1;  /* [24] */
        UINT32 BusError:      1;  /* [25] */
        UINT32 MemError:      1;  /* [26] */
        UINT32 DescDmaDone:   1;  /* [27] */
        UINT32 DescChainDone: 1;  /* [28] */
        UINT32 DescAddrError: 1;  /* [29] */
        UINT32 DescDmaError:  1;  /* [30] */
        UINT32 DescMemError:  1;  /* [31] */
    } Bits;
} ZELV_DMA_SPARE_STATUS_REG_u;

typedef union _ZELV_DMA_SPARE_COUNT_REG_u_ {
    UINT32 Data;
    struct { UINT32 Count: 22; UINT32 Reserved: 10; } Bits;
} ZELV_DMA_SPARE_COUNT_REG_u;

typedef union _ZELV_DMA_SPARE_SRC_ADDR_REG_u_ {
    UINT32 Data;
    struct { UINT32 SrcAddr: 22; UINT32 Reserved: 10; } Bits;
} ZELV_DMA_SPARE_SRC_ADDR_REG_u;

typedef union _ZELV_DMA_DSM_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 SpareJumpSize: 4;  /* [3:0] */
        UINT32 MainJumpSize:  4;  /* [7:4] */
        UINT32 Reserved:      23; /* [30:8] */
        UINT32 DsmEnable:     1;  /* [31] */
    } Bits;
} ZELV_DMA_DSM_CTRL_REG_u;

typedef union _ZELV_DMA_IRQ_STATUS_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Channel0: 1; UINT32 Channel1: 1; UINT32 Channel2: 1; UINT32 Channel3: 1;
        UINT32 Channel4: 1; UINT32 Channel5: 1; UINT32 Channel6: 1; UINT32 Channel7: 1;
        UINT32 Reserved: 24;
    } Bits;
} ZELV_DMA_IRQ_STATUS_REG_u;

ZELV_REG_UNION_CHECK(ZELV_DMA_CTRL_REG_u);
ZELV_REG_UNION_CHECK(ZELV_DMA_MAIN_STATUS_REG_u);
ZELV_REG_UNION_CHECK(ZELV_DMA_SPARE_STATUS_REG_u);
ZELV_REG_UNION_CHECK(ZELV_DMA_SPARE_COUNT_REG_u);
ZELV_REG_UNION_CHECK(ZELV_DMA_SPARE_SRC_ADDR_REG_u);
ZELV_REG_UNION_CHECK(ZELV_DMA_DSM_CTRL_REG_u);
ZELV_REG_UNION_CHECK(ZELV_DMA_IRQ_STATUS_REG_u);

typedef struct _ZELV_DMA_SPARE_REG_s_ {
    ZELV_DMA_SPARE_COUNT_REG_u    Count;
    ZELV_DMA_SPARE_SRC_ADDR_REG_u Src;
    UINT32                        Dest;
    ZELV_DMA_SPARE_STATUS_REG_u   Status;
} ZELV_DMA_SPARE_REG_s;

typedef struct _ZELV_DMA_MAIN_REG_s_ {
    ZELV_DMA_CTRL_REG_u        Ctrl;
    UINT32                     Src;
    UINT32                     Dest;
    ZELV_DMA_MAIN_STATUS_REG_u Status;
} ZELV_DMA_MAIN_REG_s;

typedef struct _ZELV_FDMA_REG_s_ {
    UINT32                    Reserved0[128]; /* 0x000 */
    ZELV_DMA_SPARE_REG_s      Spare;          /* 0x200 */
    UINT32                    Reserved1[28];  /* 0x210 */
    UINT32                    SpareDesc;      /* 0x280 */
    UINT32                    Reserved2[31];  /* 0x284 */
    ZELV_DMA_MAIN_REG_s       Main;           /* 0x300 */
    UINT32                    Reserved3[28];  /* 0x310 */
    UINT32                    MainDesc;       /* 0x380 */
    UINT32                    Reserved4[7];   /* 0x384 */
    ZELV_DMA_DSM_CTRL_REG_u   DsmCtrl;        /* 0x3A0 */
    UINT32                    Reserved5[19];  /* 0x3A4 */
    ZELV_DMA_IRQ_STATUS_REG_u IrqStatus;      /* 0x3F0 */
} ZELV_FDMA_REG_s;

static_assert(sizeof(ZELV_FDMA_REG_s) == 1012, "flash DMA engine block");
static_assert(offsetof(ZELV_FDMA_REG_s, Spare.Count) == 0x200, "");
static_assert(offsetof(ZELV_FDMA_REG_s, Spare.Status) == 0x20C, "");
static_assert(offsetof(ZELV_FDMA_REG_s, SpareDesc) == 0x280, "");
static_assert(offsetof(ZELV_FDMA_REG_s, Main.Ctrl) == 0x300, "");
static_assert(offsetof(ZELV_FDMA_REG_s, Main.Status) == 0x30C, "");
static_assert(offsetof(ZELV_FDMA_REG_s, MainDesc) == 0x380, "");
static_assert(offsetof(ZELV_FDMA_REG_s, DsmCtrl) == 0x3A0, "");
static_assert(offsetof(ZELV_FDMA_REG_s, IrqStatus) == 0x3F0, "");

static ZELV_FDMA_REG_s *const _pZelvFDMA_Reg = (ZELV_FDMA_REG_s *)ZELV_FDMA_REG_BASE;

/* Bus request sizes of a descriptor's BusBlockSize. */
typedef enum _ZELV_DMA_BUS_REQUEST_SIZE_e_ : UINT8 {
    ZELV_DMA_BUS_BLOCK_8BYTE = 0,
    ZELV_DMA_BUS_BLOCK_16BYTE,
    ZELV_DMA_BUS_BLOCK_32BYTE,
    ZELV_DMA_BUS_BLOCK_64BYTE,
    ZELV_DMA_BUS_BLOCK_128BYTE,
    ZELV_DMA_BUS_BLOCK_256BYTE,
    ZELV_DMA_BUS_BLOCK_512BYTE,
    ZELV_DMA_BUS_BLOCK_1024BYTE
} ZELV_DMA_BUS_REQUEST_SIZE_e;

/* Bus data sizes of a descriptor's BusDataSize. */
typedef enum _ZELV_DMA_BUS_DATA_SIZE_e_ : UINT8 {
    ZELV_DMA_BUS_DATA_1BYTE = 0,
    ZELV_DMA_BUS_DATA_2BYTE,
    ZELV_DMA_BUS_DATA_4BYTE,
    ZELV_DMA_BUS_DATA_8BYTE
} ZELV_DMA_BUS_DATA_SIZE_e;

typedef union _ZELV_DMA_DESC_CTRL_s_ {
    UINT32 Data;
    struct {
        UINT32 StopOnError:  1;  /* [0] */
        UINT32 IrqOnError:   1;  /* [1] */
        UINT32 IrqOnDone:    1;  /* [2] */
        UINT32 Reserved0:    13; /* [15:3] */
        UINT32 BusBlockSize: 3;  /* [18:16] */
        UINT32 BusDataSize:  2;  /* [20:19] */
        UINT32 NoBusAddrInc: 1;  /* [21] */
        UINT32 ReadMem:      1;  /* [22] */
        UINT32 WriteMem:     1;  /* [23] */
        UINT32 EndOfChain:   1;  /* [24] */
        UINT32 Reserved1:    7;  /* [31:25] */
    } Bits;
} ZELV_DMA_DESC_CTRL_s;
ZELV_REG_UNION_CHECK(ZELV_DMA_DESC_CTRL_s);

/* A descriptor as the engine reads it from DRAM: bus addresses, not pointers. */
typedef struct _ZELV_DMA_DESC_s_ {
    void                *pSrcAddr;
    void                *pDestAddr;
    void                *pNextDesc;
    UINT32              *pStatus;
    UINT32               DataSize;
    ZELV_DMA_DESC_CTRL_s Ctrl;
} ZELV_DMA_DESC_s;

static_assert(sizeof(ZELV_DMA_DESC_s) == 24, "DMA descriptor is 24 bytes");
static_assert(offsetof(ZELV_DMA_DESC_s, pSrcAddr) == 0, "");
static_assert(offsetof(ZELV_DMA_DESC_s, pDestAddr) == 4, "");
static_assert(offsetof(ZELV_DMA_DESC_s, pNextDesc) == 8, "");
static_assert(offsetof(ZELV_DMA_DESC_s, pStatus) == 12, "");
static_assert(offsetof(ZELV_DMA_DESC_s, DataSize) == 16, "");
static_assert(offsetof(ZELV_DMA_DESC_s, Ctrl) == 20, "");

/* Descriptor control words of a split page transfer's main channel. */
#define ZELV_DMA_DESC_CTRL_MAIN_READ    0x01B60007u
#define ZELV_DMA_DESC_CTRL_MAIN_PROGRAM 0x017E0007u
/* Main channel control: Enable and DescMode. */
#define ZELV_DMA_CTRL_DESC_START        0xC0000000u

UINT32 ZelvCSL_FDmaGetFiFoBase(void);
/* Both arguments are the descriptors' bus addresses. */
void ZelvCSL_FDmaDescReqDsm(ZELV_DMA_DESC_s *pMainDmaReq, ZELV_DMA_DESC_s *pSpareDmaReq);

#endif /* ZELV_CSL_DMA_H */
