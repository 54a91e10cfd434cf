#include "ZelvRTSL_FIO.h"

#include <string.h>

#include "ZelvCSL_DMA.h"
#include "ZelvCSL_FIO.h"
#include "ZelvCSL_PLL.h"
#include "ZelvMemcpy.h"
#include "ZelvReg.h"
#include "ZelvRTSL_Cache.h"
#include "ZelvRTSL_MMU.h"

ZELV_RTSL_FIO_CTRL_s g_ZelvRTSL_FioCtrl;

/* Memory start-up does not clear; nothing depends on its contents. It
 * follows g_FioBuf, the reserved area the memory map sets aside below it. */
__attribute__((section(".bss.noinit.g_FioNandBuf"), aligned(32))) UINT8 g_FioNandBuf[ZELV_FIO_NAND_BUF_SIZE];

/* One descriptor set for the whole system: one transfer at a time. */
static ZELV_DMA_DESC_s g_MainDmaReq __attribute__((aligned(32)));
static ZELV_DMA_DESC_s g_SpareDmaReq __attribute__((aligned(32)));
static UINT32 g_MainDmaRpt;
static UINT32 g_SpareDmaRpt;

void *ZelvRTSL_FioGetNandBuf(void)
{
    return g_FioNandBuf;
}

void ZelvRTSL_FioMemcpyToAlign(void *pDst, void *pSrc, UINT32 Len)
{
    UINT32 Src = (UINT32)(uintptr_t)pSrc;

    if (Len & 0x1Fu)
        memcpy(pDst, pSrc, Len);
    else if ((Src & 7u) == 4u)
        ZelvMemcpy_32to32((UINT32 *)pDst, (UINT32 *)pSrc, Len);
    else if ((Src & 3u) == 2u)
        ZelvMemcpy_16to32((UINT32 *)pDst, (UINT16 *)pSrc, Len);
    else
        ZelvMemcpy_8to32((UINT32 *)pDst, (UINT8 *)pSrc, Len);
}

void ZelvRTSL_FioMemcpyFromAlign(void *pDst, void *pSrc, UINT32 Len)
{
    UINT32 Dst = (UINT32)(uintptr_t)pDst;

    if (Len & 0x1Fu)
        memcpy(pDst, pSrc, Len);
    else if ((Dst & 7u) == 4u)
        ZelvMemcpy_32to32((UINT32 *)pDst, (UINT32 *)pSrc, Len);
    else if ((Dst & 3u) == 2u)
        ZelvMemcpy_32to16((UINT32 *)pSrc, (UINT16 *)pDst, Len);
    else
        ZelvMemcpy_32to8((UINT32 *)pSrc, (UINT8 *)pDst, Len);
}

static UINT32 BusAddr(const void *p)
{
    return ZelvRTSL_MmuVirtToPhys((UINT32)(uintptr_t)p);
}

static void FioFillDesc(ZELV_DMA_DESC_s *pDesc, UINT32 Src, UINT32 Dest, UINT32 *pRpt, UINT32 Size, UINT32 Ctrl)
{
    pDesc->pSrcAddr = (void *)(uintptr_t)Src;
    pDesc->pDestAddr = (void *)(uintptr_t)Dest;
    pDesc->pNextDesc = NULL;
    pDesc->pStatus = (UINT32 *)(uintptr_t)BusAddr(pRpt);
    pDesc->DataSize = Size;
    pDesc->Ctrl.Data = Ctrl;
}

/*
 * Split transfer of both sides. A side the caller left out (length 0) is
 * served from the bounce area with the length that matches the other side;
 * for a program it is filled with 0xFF first.
 */
static void FioDmaSetupDsm(ZELV_FLASH_TX_s *pFlashTx, UINT32 Program)
{
    ZELV_NAND_DEV_s *pDev = pFlashTx->Arg.pNandDev;
    UINT32 MainSize = pDev->DevLogicInfo.MainSize;
    UINT32 SpareSize = pDev->DevLogicInfo.SpareSize;
    UINT32 M = pFlashTx->Arg.MainLen;
    UINT32 S = pFlashTx->Arg.SpareLen;
    UINT8 *pMain = pFlashTx->Arg.pMain;
    UINT8 *pSpare = pFlashTx->Arg.pSpare;
    UINT32 Window;

    if (M == 0 && S == 0)
        ZELV_HALT();

    if (S == 0) {
        pSpare = &g_FioNandBuf[ZELV_FIO_NAND_BUF_SPARE];
        S = (M / MainSize) * SpareSize;
        if (Program)
            memset(pSpare, 0xFF, S);
    } else if (M == 0) {
        pMain = &g_FioNandBuf[0];
        M = (S / SpareSize) * MainSize;
        if (Program)
            memset(pMain, 0xFF, M);
    }

    if (Program) {
        ZelvRTSL_CacheCleanDataCacheRange(pMain, M);
        ZelvRTSL_CacheCleanDataCacheRange(pSpare, S);
    } else {
        ZelvRTSL_CacheFlushDataCacheRange(pMain, M);
        ZelvRTSL_CacheFlushDataCacheRange(pSpare, S);
    }

    Window = ZelvRTSL_MmuVirtToPhys(ZelvCSL_FDmaGetFiFoBase());
    if (Program) {
        FioFillDesc(&g_MainDmaReq, BusAddr(pMain), Window, &g_MainDmaRpt, M, ZELV_DMA_DESC_CTRL_MAIN_PROGRAM);
        FioFillDesc(&g_SpareDmaReq, BusAddr(pSpare), Window, &g_SpareDmaRpt, S, 0);
    } else {
        FioFillDesc(&g_MainDmaReq, Window, BusAddr(pMain), &g_MainDmaRpt, M, ZELV_DMA_DESC_CTRL_MAIN_READ);
        FioFillDesc(&g_SpareDmaReq, Window, BusAddr(pSpare), &g_SpareDmaRpt, S, 0);
    }

    ZelvRTSL_CacheCleanDataCacheRange(&g_MainDmaReq, sizeof(g_MainDmaReq));
    ZelvRTSL_CacheCleanDataCacheRange(&g_SpareDmaReq, sizeof(g_SpareDmaReq));

    ZelvCSL_FDmaDescReqDsm((ZELV_DMA_DESC_s *)(uintptr_t)BusAddr(&g_MainDmaReq),
                           (ZELV_DMA_DESC_s *)(uintptr_t)BusAddr(&g_SpareDmaReq));
    ZelvCSL_FioDmaDsmSetup(Program, pFlashTx->Arg.Addr, M, S);
}

void ZelvRTSL_FioDmaSetupDev2MemDsm(ZELV_FLASH_TX_s *pFlashTx)
{
    FioDmaSetupDsm(pFlashTx, 0);
}

void ZelvRTSL_FioDmaSetupMem2DevDsm(ZELV_FLASH_TX_s *pFlashTx)
{
    FioDmaSetupDsm(pFlashTx, 1);
}

static void FioDmaSetupOne(ZELV_FLASH_TX_s *pFlashTx, UINT32 Program)
{
    UINT8 *pBuf = pFlashTx->Arg.pMain;
    UINT32 Len = pFlashTx->Arg.MainLen;

    if (Len == 0) {
        pBuf = pFlashTx->Arg.pSpare;
        Len = pFlashTx->Arg.SpareLen;
    }
    if (Len == 0)
        ZELV_HALT();

    if (Program)
        ZelvRTSL_CacheCleanDataCacheRange(pBuf, Len);
    else
        ZelvRTSL_CacheFlushDataCacheRange(pBuf, Len);
    ZelvCSL_FioDmaSetup(Program, pFlashTx->Arg.Addr, Len);
}

void ZelvRTSL_FioDmaSetupDev2Mem(ZELV_FLASH_TX_s *pFlashTx)
{
    FioDmaSetupOne(pFlashTx, 0);
}

void ZelvRTSL_FioDmaSetupMem2Dev(ZELV_FLASH_TX_s *pFlashTx)
{
    FioDmaSetupOne(pFlashTx, 1);
}

/* A busy count-down of 131 072 tests; its length in time follows the core clock. */
static void FioBusyDelay(void)
{
    volatile UINT32 Count = 0x1FFFFu;

    for (;;) {
        UINT32 c = Count;
        if (c == 0)
            break;
        Count = c - 1;
    }
}

void ZelvRTSL_FioResetAll(void)
{
    ZELV_PLL_SOFT_RESET1_REG_u Reset;

    Reset.Data = 0;
    Reset.Bits.FlashReset = 1;
    Reset.Bits.CfReset = 1;
    Reset.Bits.FioReset1 = 1;
    ZELV_REG_WR(pZelvRCT_Reg->SoftReset1, Reset.Data);
    FioBusyDelay();
    ZELV_REG_WR(pZelvRCT_Reg->SoftReset1, 0);
    FioBusyDelay();
}

void ZelvRTSL_FioExitRandomMode(void)
{
    ZELV_FIO_CTRL_REG_u FioCtrl;

    FioCtrl.Data = ZELV_REG_RD(pZelvFIO_Reg->FioCtrl);
    FioCtrl.Bits.RandomReadMode = 0;
    ZELV_REG_WR(pZelvFIO_Reg->FioCtrl, FioCtrl.Data);
}

void ZelvRTSL_FioWaitCmdInt(void)
{
    g_ZelvRTSL_FioCtrl.FlashTx.EccRpt = ZELV_REG_RD(pZelvFIO_Reg->EccRpt);
    ZELV_REG_WR(pZelvFIO_Reg->EccRpt, 0);
}

void ZelvRTSL_FioWaitDmaInt(void)
{
    g_ZelvRTSL_FioCtrl.FlashTx.FioDmaStatus = ZELV_REG_RD(pZelvFIO_Reg->DmaStatus);
    ZELV_REG_WR(pZelvFIO_Reg->DmaStatus, 0);
}

int ZelvRTSL_FioDmaParseStatus(void)
{
    return ZelvCSL_FioDmaParseStatus((ZELV_FIO_DMA_STATUS_REG_u *)&g_ZelvRTSL_FioCtrl.FlashTx.FioDmaStatus);
}

/*
 * ECC verdict with the erased-page rule: an uncorrectable report counts as an
 * erased page when the tested bytes of some sector's spare chunk all read 0xFF
 * (chunk bytes 6-9 with 6-bit BCH, 6-12 otherwise; 16-byte chunk stride).
 */
int ZelvRTSL_FioParseEccRpt(ZELV_NAND_DEV_s *pDev, UINT8 *pSpare, UINT32 Pages)
{
    int r = ZelvCSL_FioParseEccRpt((ZELV_FIO_ECC_REPORT_REG_u *)&g_ZelvRTSL_FioCtrl.FlashTx.EccRpt);
    UINT32 Sectors, Tested, s, i;

    if (r != -2)
        return 0;

    Sectors = Pages * pDev->DevLogicInfo.SectorsPerPage;
    if (Sectors == 0)
        return 0;
    if (pSpare == NULL)
        return -2;

    Tested = (pDev->pNandInfo->EccBits == 6) ? 4u : 7u;
    for (s = 0; s < Sectors; s++) {
        const UINT8 *pChunk = pSpare + 16u * s + 6u;
        for (i = 0; i < Tested; i++)
            if (pChunk[i] != 0xFF)
                break;
        if (i == Tested)
            return 0;
    }
    return -2;
}
