/*
 * NAND flash manager: page and block operations.
 *
 * Every operation starts one command or transfer in the flash controller
 * driver, waits for it by polling, then judges the ECC report, the DMA status
 * and the device status in that order. A failure prints its own console line;
 * a failure that belongs to the block (uncorrectable ECC, failed device
 * status) also marks the block bad. DMA errors never mark.
 */
#include "ZelvNonOS_NAND.h"

#include <string.h>

#include "ZelvReg.h"
#include "ZelvNonOS_NandBBT.h"
#include "ZelvNonOS_UART.h"
#include "ZelvRTSL_Cache.h"
#include "ZelvRTSL_DMA.h"
#include "ZelvRTSL_FIO.h"
#include "ZelvRTSL_NAND.h"

#define NAND_BOUNCE_MAIN_OFFSET  0x00000u
#define NAND_BOUNCE_SPARE_OFFSET 0x20000u

#define NAND_STATUS_BIT31 0x80000000u

ZELV_NAND_MARK_NEST_s g_NandMarkNest = { 0, { 0, 0, 0, 0 } };
static int NandReadsMarkNothing = 0;

static inline int NandMisaligned(const void *p)
{
    return ((UINT32)(uintptr_t)p & 0x1Fu) != 0;
}

static ZELV_NAND_HOST_s *NandHost(void)
{
    ZELV_NAND_HOST_s *pHost = ZelvRTSL_NandGetHost();
    if (pHost == NULL)
        ZELV_HALT();
    return pHost;
}

/* Lengths moved for Pages pages of an area code; halts on an unknown area. */
static void NandAreaLengths(const ZELV_NAND_DEV_s *pDev, UINT32 Area, UINT32 Pages, UINT32 *pMainLen, UINT32 *pSpareLen)
{
    UINT32 Main = Pages * pDev->DevLogicInfo.MainSize;
    UINT32 Spare = Pages * pDev->DevLogicInfo.SpareSize;

    switch (Area) {
    case NAND_AREA_MAIN_RAW:
    case NAND_AREA_MAIN_ECC:
        *pMainLen = Main;
        *pSpareLen = 0;
        break;
    case NAND_AREA_SPARE_RAW:
    case NAND_AREA_SPARE_ECC:
        *pMainLen = 0;
        *pSpareLen = Spare;
        break;
    case NAND_AREA_MAIN_SPARE_ECC:
        *pMainLen = Main;
        *pSpareLen = Spare;
        break;
    default:
        ZELV_HALT();
    }
}

/* Byte address of a page in main-area units, as the driver takes it. */
static void NandPageAddr(const ZELV_NAND_DEV_s *pDev, UINT32 Block, UINT32 Page, UINT32 *pAddrHi, UINT32 *pAddrLo)
{
    UINT32 PageNo = Block * pDev->DevLogicInfo.PagesPerBlock + Page;
    UINT64 Addr64 = (UINT64)PageNo * pDev->DevLogicInfo.MainSize;

    *pAddrHi = (UINT32)(Addr64 >> 32);
    *pAddrLo = (UINT32)Addr64;
}

int ZelvNonOS_NandRead(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare, UINT32 Area)
{
    static const char *const pName = "ZelvNonOS_NandRead";
    ZELV_NAND_HOST_s *pHost = NandHost();
    ZELV_NAND_DEV_s *pDev = &pHost->Device;
    UINT8 *pBounce = (UINT8 *)ZelvRTSL_FioGetNandBuf();
    UINT32 MainLen, SpareLen, AddrHi, AddrLo;
    int MainMisaligned = 0, SpareMisaligned = 0;
    UINT8 *pMainTmp, *pSpareTmp;
    int RetStatus = 0;

    if (Area > NAND_AREA_MAIN_SPARE_ECC)
        ZELV_HALT();

    NandPageAddr(pDev, Block, StartPage, &AddrHi, &AddrLo);
    NandAreaLengths(pDev, Area, Pages, &MainLen, &SpareLen);

    if (MainLen != 0 && NandMisaligned(pMain)) {
        MainMisaligned = 1;
        pMainTmp = pBounce + NAND_BOUNCE_MAIN_OFFSET;
    } else {
        pMainTmp = pMain;
    }

    if (Area == NAND_AREA_MAIN_RAW || Area == NAND_AREA_MAIN_ECC) {
        /* Receives the spare bytes of a main-only read. */
        pSpareTmp = pBounce + NAND_BOUNCE_SPARE_OFFSET;
    } else if (SpareLen == 0 || NandMisaligned(pSpare)) {
        pSpareTmp = pBounce + NAND_BOUNCE_SPARE_OFFSET;
        SpareMisaligned = (SpareLen != 0);
    } else {
        pSpareTmp = pSpare;
    }

    ZelvRTSL_NandRead(pHost, AddrHi, AddrLo, pMainTmp, pSpareTmp, MainLen, SpareLen, Area);

    ZelvRTSL_FDmaWaitInt();
    ZelvRTSL_FioWaitCmdInt();
    ZelvRTSL_FioWaitDmaInt();
    ZelvRTSL_NandWaitInt();

    /* The caller's buffers get the data before any status is judged. */
    ZelvRTSL_CacheInvalidateDataCacheRange(pMainTmp, MainLen);
    if (MainMisaligned) {
        ZelvRTSL_FioMemcpyFromAlign(pMain, pMainTmp, MainLen);
        ZelvRTSL_CacheCleanDataCacheRange(pMain, MainLen);
    }
    ZelvRTSL_CacheInvalidateDataCacheRange(pSpareTmp, SpareLen);
    if (SpareMisaligned) {
        ZelvRTSL_FioMemcpyFromAlign(pSpare, pSpareTmp, SpareLen);
        ZelvRTSL_CacheCleanDataCacheRange(pSpare, SpareLen);
    }

    if (Area >= NAND_AREA_MAIN_ECC) {
        if (ZelvRTSL_FioParseEccRpt(pDev, pSpareTmp, Pages) < 0) {
            ZelvNonOS_UartPrintf("\r\n%s ECC error", pName);
            if (!NandReadsMarkNothing)
                (void)NandMarkBlock(Block);
            RetStatus = -1;
        }
    }

    if (ZelvRTSL_FioDmaParseStatus() < 0 || ZelvRTSL_FDmaParseStatus() < 0) {
        ZelvNonOS_UartPrintf("\r\n%s DMA error", pName);
        return -1;
    }

    return RetStatus;
}

int ZelvNonOS_NandSetReadsMarkNothing(int On)
{
    int Was = NandReadsMarkNothing;

    NandReadsMarkNothing = On;
    return Was;
}

int NandStatusParse(UINT32 Status)
{
    if (Status & 0x3)
        return -3;          /* program or erase failed */
    if ((Status & 0x60) == 0)
        return -6;          /* device busy */
    if ((Status & 0x80) == 0)
        return -6;          /* device write-protected */
    return 0;
}

int ZelvNonOS_NandProgram(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare, UINT32 Area)
{
    static const char *const pName = "ZelvNonOS_NandProgram";
    ZELV_NAND_HOST_s *pHost = NandHost();
    ZELV_NAND_DEV_s *pDev = &pHost->Device;
    UINT8 *pBounce = (UINT8 *)ZelvRTSL_FioGetNandBuf();
    UINT32 MainLen, SpareLen, AddrHi, AddrLo;
    UINT8 *pMainTmp, *pSpareTmp;
    int RetStatus;

    if (Area > NAND_AREA_MAIN_SPARE_ECC)
        ZELV_HALT();

    NandPageAddr(pDev, Block, StartPage, &AddrHi, &AddrLo);
    NandAreaLengths(pDev, Area, Pages, &MainLen, &SpareLen);

    if (NandMisaligned(pMain)) {
        pMainTmp = pBounce + NAND_BOUNCE_MAIN_OFFSET;
        ZelvRTSL_FioMemcpyToAlign(pMainTmp, pMain, MainLen);
    } else {
        pMainTmp = pMain;
    }
    if (NandMisaligned(pSpare)) {
        pSpareTmp = pBounce + NAND_BOUNCE_SPARE_OFFSET;
        ZelvRTSL_FioMemcpyToAlign(pSpareTmp, pSpare, SpareLen);
    } else {
        pSpareTmp = pSpare;
    }

    ZelvRTSL_NandProgram(pHost, AddrHi, AddrLo, pMainTmp, pSpareTmp, MainLen, SpareLen, Area);

    ZelvRTSL_NandWaitInt();
    ZelvRTSL_FioWaitCmdInt();
    ZelvRTSL_FioWaitDmaInt();
    ZelvRTSL_FDmaWaitInt();

    if (ZelvRTSL_FioParseEccRpt(pDev, pSpareTmp, Pages) < 0) {
        ZelvNonOS_UartPrintf("\r\n%s ECC error", pName);
        (void)NandMarkBlock(Block);
        return -1;
    }

    if (ZelvRTSL_FioDmaParseStatus() < 0 || ZelvRTSL_FDmaParseStatus() < 0) {
        ZelvNonOS_UartPrintf("\r\n%s DMA error", pName);
        return -1;
    }

    RetStatus = (int)ZelvRTSL_NandReadStatusResult();
    if (((UINT32)RetStatus & NAND_STATUS_BIT31) == 0)
        return RetStatus;

    RetStatus = NandStatusParse((UINT32)RetStatus);
    ZelvNonOS_UartPrintf("\r\n%s failed (block %d)!", pName, Block);
    (void)NandMarkBlock(Block);
    return RetStatus;
}

void ZelvNonOS_NandReset(void)
{
    ZelvRTSL_NandReset();
    ZelvRTSL_NandWaitInt();
    ZelvRTSL_FioWaitCmdInt();
}

void ZelvNonOS_NandReadID(ZELV_NAND_DEV_s *pDev)
{
    ZelvRTSL_NandReadIDCmd(pDev);
    ZelvRTSL_NandWaitInt();
    ZelvRTSL_FioWaitCmdInt();
    ZelvRTSL_NandReadIDResult(pDev);
}

int ZelvNonOS_NandErase(UINT32 Block)
{
    static const char *const pName = "ZelvNonOS_NandErase";
    ZELV_NAND_HOST_s *pHost = NandHost();
    ZELV_NAND_DEV_s *pDev = &pHost->Device;
    UINT32 AddrHi, AddrLo;
    UINT32 Status;

    NandPageAddr(pDev, Block, 0, &AddrHi, &AddrLo);

    ZelvRTSL_NandErase(pDev, AddrHi, AddrLo);
    ZelvRTSL_NandWaitInt();
    ZelvRTSL_FioWaitCmdInt();
    Status = ZelvRTSL_NandReadStatusResult();

    if (Status & 0x1) {
        ZelvNonOS_UartPrintf("\r\n%s failed (block %d)!", pName, Block);
        (void)NandMarkBlock(Block);
    }

    if (Status & NAND_STATUS_BIT31) {
        ZelvNonOS_NandReset();
    } else if (ZelvNonOS_NandBbtIsBadBlock(Block) != NAND_BLOCK_GOOD) {
        /* The erase has removed the block's own marks: it is good again. */
        (void)ZelvNonOS_NandBbtUpdate(0, Block, 0);
    }

    return (int)Status;
}

static int NandMarkNestEnter(UINT32 Block)
{
    int i;

    if (g_NandMarkNest.Depth >= NAND_MARK_MAX_DEPTH)
        return -1;
    for (i = 0; i < g_NandMarkNest.Depth; i++) {
        if (g_NandMarkNest.Block[i] == Block)
            return -1;
    }
    g_NandMarkNest.Block[g_NandMarkNest.Depth++] = Block;
    return 0;
}

static int NandMarkNestLeave(int Ret)
{
    g_NandMarkNest.Depth--;
    return Ret;
}

int NandMarkBlock(UINT32 Block)
{
    ZELV_NAND_HOST_s *pHost = NandHost();
    UINT32 SpareSize = pHost->Device.DevLogicInfo.SpareSize;
    UINT8 Image[256];
    int Ret;

    memset(Image, 0xFF, sizeof(Image));
    switch (SpareSize) {
    case 64:
    case 128:
        Image[0] = 0;
        Image[SpareSize] = 0;
        break;
    case 16:
        Image[offsetof(NAND_SPARE_LAYOUT_SMALL_s, BI)] = 0;
        Image[16 + offsetof(NAND_SPARE_LAYOUT_SMALL_s, BI)] = 0;
        break;
    default:
        ZelvNonOS_UartPrintf("Unknown spare size, treat this block as bad block");
        return -1;
    }

    /* A block whose marking is already under way is not marked again from inside it. */
    if (NandMarkNestEnter(Block) < 0)
        return -1;

    Ret = ZelvNonOS_NandProgram(Block, 2, 2, NULL, Image, NAND_AREA_SPARE_RAW);
    if (Ret < 0) {
        ZelvNonOS_UartPrintf("Program failed. <block %d, page %d, pages %d>.", Block, 2, 2);
        /*
         * The block failed and cannot carry its mark: the table still holds it
         * late-developed bad, so that its data, left half written, is never
         * taken for good. The result stays the program's: the mark did not take.
         */
        if (Block != 0)
            (void)ZelvNonOS_NandBbtUpdate(Block, 0, 2);
        return NandMarkNestLeave(Ret);
    }

    Ret = ZelvNonOS_NandBbtUpdate(Block, 0, 2);
    if (Ret < 0) {
        ZelvNonOS_UartPrintf("Update BBT failed!");
        return NandMarkNestLeave(Ret);
    }

    return NandMarkNestLeave((ZelvNonOS_NandBbtIsBadBlock(Block) == NAND_BLOCK_LATE_BAD) ? 0 : -1);
}

void ZelvNonOS_NandOutputBadBlock(UINT32 Block, int Type)
{
    if (Type & NAND_BLOCK_INITIAL_BAD)
        ZelvNonOS_UartPrintf("\r\ninitial bad block found. <block %d>", Block);
    else if (Type & NAND_BLOCK_LATE_BAD)
        ZelvNonOS_UartPrintf("\r\nlate developed bad block found. <block %d>", Block);
    else
        ZelvNonOS_UartPrintf("\r\nother bad block found. <block %d>", Block);
}
