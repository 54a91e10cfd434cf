#include "ZelvRTSL_NAND.h"

#include <string.h>

#include "ZelvCSL_NAND.h"
#include "ZelvReg.h"
#include "ZelvRTSL_FIO.h"
#include "ZelvRTSL_PLL.h"

/* Default control word: interrupt enable, write protect, copy and read
 * confirm, 4-byte ID, 3 page and 2 column address cycles. */
#define NAND_DEFAULT_CTRL 0x03E00300u

static char DummyWriteMainBuffer[ZELV_NAND_MAIN_SIZE];
static char DummyWriteSpareBuffer[128];

ZELV_NAND_HOST_s *ZelvRTSL_NandGetHost(void)
{
    return &g_ZelvRTSL_FioCtrl.NandHost;
}

ZELV_NAND_DEV_s *ZelvRTSL_NandGetDev(void)
{
    return &g_ZelvRTSL_FioCtrl.NandHost.Device;
}

int ZelvRTSL_NandSetDevInfo(ZELV_NAND_DEV_s *pDev, const ZELV_NAND_DEV_INFO_s *pNandDevInfo)
{
    pDev->Present = 1;
    ZelvRTSL_NandDBDevConfig(pDev, pNandDevInfo);
    return 0;
}

/* Cycles of a time in ns at a clock in MHz: any fraction counts as a cycle. */
static UINT32 NandCycles(UINT32 Ns, UINT32 ClkMHz)
{
    return ((Ns * ClkMHz + 999u) / 1000u) & 0xFFu;
}

static UINT32 NandTimingWord(UINT32 b0, UINT32 b1, UINT32 b2, UINT32 b3)
{
    return (b0 & 0xFFu) | ((b1 & 0xFFu) << 8) | ((b2 & 0xFFu) << 16) | ((b3 & 0xFFu) << 24);
}

static void NandConfigTiming(ZELV_NAND_DEV_s *pDev, ZELV_NAND_DEV_INFO_s *pNandDB)
{
    UINT32 NandClkFreq = (ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_CORE] >> 1) / 1000000u;
    UINT32 tRP, tREH;

    if (pNandDB == NULL)
        ZELV_HALT();

    tRP = NandCycles(pNandDB->tRP, NandClkFreq);
    tREH = NandCycles(pNandDB->tREH, NandClkFreq);

    pDev->Timing.Tim0 = NandTimingWord(NandCycles(pNandDB->tDS, NandClkFreq), NandCycles(pNandDB->tCS, NandClkFreq),
                                       NandCycles(pNandDB->tALS, NandClkFreq), NandCycles(pNandDB->tCLS, NandClkFreq));
    pDev->Timing.Tim1 = NandTimingWord(NandCycles(pNandDB->tDH, NandClkFreq), NandCycles(pNandDB->tCH, NandClkFreq),
                                       NandCycles(pNandDB->tALH, NandClkFreq), NandCycles(pNandDB->tCLH, NandClkFreq));
    pDev->Timing.Tim2 = NandTimingWord(NandCycles(pNandDB->tRR, NandClkFreq), NandCycles(pNandDB->tWB, NandClkFreq),
                                       NandCycles(pNandDB->tWH, NandClkFreq), NandCycles(pNandDB->tWP, NandClkFreq));
    pDev->Timing.Tim3 = NandTimingWord(NandCycles(pNandDB->tCEH, NandClkFreq), NandCycles(pNandDB->tRB, NandClkFreq),
                                       tREH, tRP);
    pDev->Timing.Tim4 = NandTimingWord(NandCycles(pNandDB->tIR, NandClkFreq), NandCycles(pNandDB->tWHR, NandClkFreq),
                                       NandCycles(pNandDB->tCLR, NandClkFreq), (tRP + tREH) & 0xFFu);
    /* tRHZ alone is truncated. */
    pDev->Timing.Tim5 = NandTimingWord(NandCycles(pNandDB->tAR, NandClkFreq),
                                       ((UINT32)pNandDB->tRHZ * NandClkFreq) / 1000u,
                                       NandCycles(pNandDB->tWW, NandClkFreq), 0);

    ZelvRTSL_NandSetTiming(pDev);
}

void ZelvRTSL_NandDBDevConfig(ZELV_NAND_DEV_s *pDev, const ZELV_NAND_DEV_INFO_s *pNandDB)
{
    /* The entry is writable data: a raised EccBits is stored back into it. */
    ZELV_NAND_DEV_INFO_s *pInfo = (ZELV_NAND_DEV_INFO_s *)pNandDB;
    ZELV_NAND_DEV_LOGIC_INFO_s *pLogic = &pDev->DevLogicInfo;
    ZELV_NAND_CTRL_REG_u Ctrl;
    UINT32 MainSize;
    UINT16 SectorsPerPage, SectorsPerBlock;

    if (pDev->Present == 0)
        ZELV_HALT();

    MainSize = (UINT32)pInfo->PageSize - (UINT32)pInfo->SpareSize;

    pDev->pNandInfo = pInfo;
    strncpy(pDev->Name, pInfo->pDevName, sizeof(pDev->Name));
    pDev->Name[sizeof(pDev->Name) - 1] = 0;

    Ctrl.Data = NAND_DEFAULT_CTRL;
    Ctrl.Bits.FlashChipSize = pInfo->ChipSize & 7;
    pDev->Ctrl = Ctrl.Data;

    SectorsPerPage = (UINT16)(MainSize >> 9);
    SectorsPerBlock = (UINT16)(SectorsPerPage * pInfo->PagesPerBlock);
    pLogic->SectorsPerPage = SectorsPerPage;
    pLogic->SectorSize = 512;
    pLogic->SectorsPerBlock = SectorsPerBlock;
    pLogic->Cap = 0xFFFC;

    if (pInfo->EccBits >= 1 && pInfo->EccBits <= 5)
        pInfo->EccBits = 6;

    if (MainSize != ZELV_NAND_MAIN_SIZE)
        ZELV_HALT();

    if (pInfo->EccBits == 8) {
        if (pInfo->SpareSize != 128)
            ZELV_HALT();
        ZelvCSL_NandEnableBch(8, 128);
    } else if (pInfo->EccBits > 1) {
        ZelvCSL_NandEnableBch(pInfo->EccBits, pInfo->SpareSize);
    }

    pLogic->Intlve = 1;
    pLogic->MainSize = (UINT16)MainSize;
    pLogic->SpareSize = pInfo->SpareSize;
    pLogic->PageSize = pInfo->PageSize;
    pLogic->SectorSize = 512;
    pLogic->PagesPerBlock = pInfo->PagesPerBlock;
    pLogic->SectorsPerPage = SectorsPerPage;
    pLogic->SectorsPerBlock = SectorsPerBlock;
    pLogic->BlocksPerPlane = pInfo->BlocksPerPlane;
    pLogic->TotalBlocks = (UINT16)(pInfo->TotalPlanes * pInfo->BlocksPerPlane);
    pLogic->TotalPlanes = (UINT16)((UINT32)pLogic->TotalBlocks / pInfo->BlocksPerPlane);
    pLogic->TotalZones = (UINT16)((UINT32)pLogic->TotalBlocks / pInfo->BlocksPerZone);
    pLogic->PlaneMap = 1;

    NandConfigTiming(pDev, pInfo);
}

void ZelvRTSL_NandSetTiming(ZELV_NAND_DEV_s *pDev)
{
    if (pDev == NULL)
        ZELV_HALT();
    ZelvCSL_NandSetTiming(pDev->Timing.Tim0, pDev->Timing.Tim1, pDev->Timing.Tim2,
                          pDev->Timing.Tim3, pDev->Timing.Tim4, pDev->Timing.Tim5);
}

int ZelvRTSL_NandInit(ZELV_NAND_HOST_s *pHost, ZELV_NAND_DEV_s *pDev)
{
    pDev->Format[1] = -1;
    pDev->Format[0] = -1;

    pHost->pDWriteMain = (UINT8 *)DummyWriteMainBuffer;
    pHost->pDWriteSpare = (UINT8 *)DummyWriteSpareBuffer;
    memset(pHost->pDWriteMain, 0xFF, sizeof(DummyWriteMainBuffer));
    memset(pHost->pDWriteSpare, 0xFF, sizeof(DummyWriteSpareBuffer));

    if (pDev->pNandInfo == NULL)
        ZELV_HALT();
    if (pDev->pNandInfo->EccBits > 1) {
        const ZELV_NAND_DEV_LOGIC_INFO_s *pLogic = &pDev->DevLogicInfo;
        UINT32 DummyWrBlk = (UINT32)pLogic->TotalBlocks - 2u;
        UINT32 Page = DummyWrBlk * pLogic->PagesPerBlock + 16u;
        pDev->DsmDWAddr64 = (UINT64)Page * pLogic->MainSize;
    }
    return 0;
}

void ZelvRTSL_NandWaitInt(void)
{
    ZelvCSL_NandWaitInt();
}

void ZelvRTSL_NandReset(void)
{
    ZelvCSL_NandReset();
}

void ZelvRTSL_NandReadIDCmd(ZELV_NAND_DEV_s *pDev)
{
    if (pDev->pNandInfo != NULL && pDev->pNandInfo->IdCycles == 5)
        ZelvCSL_NandReadID5Cmd();
    else
        ZelvCSL_NandReadID4Cmd();
}

void ZelvRTSL_NandReadIDResult(ZELV_NAND_DEV_s *pDev)
{
    pDev->ID = ZelvCSL_NandReadID4Result();
}

UINT32 ZelvRTSL_NandReadStatusResult(void)
{
    return ZelvCSL_NandReadStatusResult();
}

void ZelvRTSL_NandErase(ZELV_NAND_DEV_s *pDev, UINT32 AddrHi, UINT32 Addr)
{
    if (pDev == NULL)
        ZELV_HALT();
    ZelvCSL_NandErase(pDev->Ctrl, AddrHi, Addr);
}

/* Records the transfer, sets BCH by area and the control word, starts the DMA. */
static void NandStartTransfer(ZELV_NAND_HOST_s *pHost, UINT32 Cmd, UINT32 AddrHi, UINT32 Addr,
                              UINT8 *pMain, UINT8 *pSpare, UINT32 MainLen, UINT32 SpareLen, UINT32 Area)
{
    ZELV_FLASH_TX_s *pTx = &g_ZelvRTSL_FioCtrl.FlashTx;
    ZELV_NAND_DEV_s *pDev;
    UINT32 NandCtrl;

    if (pHost == NULL)
        ZELV_HALT();
    pDev = &pHost->Device;
    NandCtrl = pDev->Ctrl;

    pTx->FlashType = 0;
    pTx->Arg.pNandHost = pHost;
    pTx->Arg.pNandDev = pDev;
    pTx->Arg.AddrHi = AddrHi;
    pTx->Arg.Addr = Addr;
    pTx->Arg.pMain = pMain;
    pTx->Arg.pSpare = pSpare;
    pTx->Arg.MainLen = MainLen;
    pTx->Arg.SpareLen = SpareLen;
    pTx->Cmd = Cmd;

    if (Area > NAND_AREA_MAIN_SPARE_ECC)
        ZELV_HALT();
    pTx->Arg.Area = Area;

    /* A transfer before configuration has no geometry to run with. */
    if (pDev->pNandInfo == NULL)
        ZELV_HALT();

    if (pDev->pNandInfo->EccBits == 1) {
        /* One-buffer mode. */
        if (Cmd == ZELV_FLASH_TX_CMD_READ) {
            ZelvCSL_NandReadNormal(NandCtrl, AddrHi, Addr, Area);
            ZelvRTSL_FioDmaSetupDev2Mem(pTx);
        } else {
            ZelvCSL_NandProgramNormal(NandCtrl, AddrHi, Addr, Area);
            ZelvRTSL_FioDmaSetupMem2Dev(pTx);
        }
        return;
    }

    if (Area == NAND_AREA_MAIN_RAW || Area == NAND_AREA_SPARE_RAW)
        ZelvCSL_NandDisableBch();
    else
        ZelvCSL_NandEnableBch(pDev->pNandInfo->EccBits, pDev->pNandInfo->SpareSize);

    if (Cmd == ZELV_FLASH_TX_CMD_READ) {
        ZelvCSL_NandReadDsm(NandCtrl, AddrHi, Addr);
        ZelvRTSL_FioDmaSetupDev2MemDsm(pTx);
    } else {
        ZelvCSL_NandProgramDsm(NandCtrl, AddrHi, Addr);
        ZelvRTSL_FioDmaSetupMem2DevDsm(pTx);
    }
}

void ZelvRTSL_NandRead(ZELV_NAND_HOST_s *pHost, UINT32 AddrHi, UINT32 Addr, UINT8 *pMain, UINT8 *pSpare,
                       UINT32 MainLen, UINT32 SpareLen, UINT32 Area)
{
    NandStartTransfer(pHost, ZELV_FLASH_TX_CMD_READ, AddrHi, Addr, pMain, pSpare, MainLen, SpareLen, Area);
}

void ZelvRTSL_NandProgram(ZELV_NAND_HOST_s *pHost, UINT32 AddrHi, UINT32 Addr, UINT8 *pMain, UINT8 *pSpare,
                          UINT32 MainLen, UINT32 SpareLen, UINT32 Area)
{
    NandStartTransfer(pHost, ZELV_FLASH_TX_CMD_PROGRAM, AddrHi, Addr, pMain, pSpare, MainLen, SpareLen, Area);
}
