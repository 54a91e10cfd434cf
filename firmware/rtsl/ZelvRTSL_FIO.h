/*
 * Flash I/O service layer: the driver's state object, the transfer record,
 * the bounce area and its copy wrappers, the DMA set-up of page transfers,
 * bring-up of the flash path and the completion latches and decoders.
 */
#ifndef ZELV_RTSL_FIO_H
#define ZELV_RTSL_FIO_H

#include "ZelvRTSL_NAND.h"
#include "ZelvTypes.h"

/* Transfer record of the last page read or program. */
typedef struct _ZELV_FLASH_TX_ARG_s_ {
    ZELV_NAND_HOST_s *pNandHost;
    ZELV_NAND_DEV_s  *pNandDev;
    UINT32            Bank;
    UINT32            AddrHi;    /* high word of the flash byte address */
    UINT32            Addr;      /* low word */
    UINT32            Dest;
    UINT8            *pMain;
    UINT8            *pSpare;
    UINT32            MainLen;   /* 0: no main data from or for the caller */
    UINT32            SpareLen;  /* 0: no spare data from or for the caller */
    UINT32            Area;
} ZELV_FLASH_TX_ARG_s;

typedef struct _ZELV_FLASH_TX_s_ {
    UINT32              FlashType;    /* 0: NAND */
    UINT32              Cmd;          /* 14 read, 15 program */
    ZELV_FLASH_TX_ARG_s Arg;
    UINT32              DescXferID;
    UINT32              EccRpt;       /* FIO EccRpt copied after the command */
    UINT32              FioDmaStatus; /* FIO DmaStatus copied after the transfer */
} ZELV_FLASH_TX_s;

static_assert(sizeof(ZELV_FLASH_TX_ARG_s) == 44, "");
static_assert(offsetof(ZELV_FLASH_TX_s, Arg) == 8, "");
static_assert(offsetof(ZELV_FLASH_TX_s, EccRpt) == 56, "");
static_assert(offsetof(ZELV_FLASH_TX_s, FioDmaStatus) == 60, "");

#define ZELV_FLASH_TX_CMD_READ    14
#define ZELV_FLASH_TX_CMD_PROGRAM 15

typedef struct _ZELV_RTSL_FIO_CTRL_s_ {
    UINT32           FlagID;
    ZELV_NAND_HOST_s NandHost;
    ZELV_FLASH_TX_s  FlashTx;
} ZELV_RTSL_FIO_CTRL_s;

extern ZELV_RTSL_FIO_CTRL_s g_ZelvRTSL_FioCtrl;

/* Bounce and scratch area: main side at 0, spare side at 0x20000. */
#define ZELV_FIO_NAND_BUF_SIZE     139264u
#define ZELV_FIO_NAND_BUF_SPARE    0x20000u
#define ZELV_FIO_BUF_SIZE          524288u
extern UINT8 g_FioNandBuf[ZELV_FIO_NAND_BUF_SIZE];
extern UINT8 g_FioBuf[ZELV_FIO_BUF_SIZE];

void *ZelvRTSL_FioGetNandBuf(void);
void ZelvRTSL_FioMemcpyToAlign(void *pDst, void *pSrc, UINT32 Len);
void ZelvRTSL_FioMemcpyFromAlign(void *pDst, void *pSrc, UINT32 Len);

/* DMA set-up: each returns with the transfer running. */
void ZelvRTSL_FioDmaSetupDev2MemDsm(ZELV_FLASH_TX_s *pFlashTx);
void ZelvRTSL_FioDmaSetupMem2DevDsm(ZELV_FLASH_TX_s *pFlashTx);
void ZelvRTSL_FioDmaSetupDev2Mem(ZELV_FLASH_TX_s *pFlashTx);
void ZelvRTSL_FioDmaSetupMem2Dev(ZELV_FLASH_TX_s *pFlashTx);

/* Bring-up */
void ZelvRTSL_FioResetAll(void);
void ZelvRTSL_FioExitRandomMode(void);

/* Completion latches and decoders */
void ZelvRTSL_FioWaitCmdInt(void);
void ZelvRTSL_FioWaitDmaInt(void);
int ZelvRTSL_FioDmaParseStatus(void);
int ZelvRTSL_FioParseEccRpt(ZELV_NAND_DEV_s *pDev, UINT8 *pSpare, UINT32 Pages);

#endif /* ZELV_RTSL_FIO_H */
