/*
 * Bad-block table.
 *
 * RAM: g_Bbt, two bits per block, four blocks per byte, lowest bits first.
 * Flash: page 0 of a block near the top of the device holds the complement of
 * g_Bbt in its main area and the copy's pattern in bytes 1-4 of its spare.
 * Until ZelvNonOS_NandBbtExist has run, the class of a block is read from the
 * bad-block marks on the flash and updates change RAM only.
 */
#include "ZelvNonOS_NandBBT.h"

#include <string.h>

#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_UART.h"
#include "ZelvRTSL_NAND.h"

UINT8 g_Bbt[NAND_BBT_SIZE];
int BBT_EXIST = -1;

UINT8 g_MainBbtPattern[4] = { 'B', 'b', 't', '2' };
UINT8 g_MirrBbtPattern[4] = { '3', 't', 'b', 'B' };

ZELV_NAND_BBT_DESC_s g_MainBbtDesc = { 0, NAND_BBT_NO_BLOCK, 1, 4, 64, g_MainBbtPattern };
ZELV_NAND_BBT_DESC_s g_MirrBbtDesc = { 0, NAND_BBT_NO_BLOCK, 1, 4, 64, g_MirrBbtPattern };

ZELV_NAND_BBT_NEST_s g_BbtNest = { 0, 0 };
ZELV_NAND_BBT_TRIED_s g_BbtTried = { NAND_BBT_NO_BLOCK, NAND_BBT_NO_BLOCK };

/* Where NandBbtLoad took the table from. */
typedef enum _NAND_BBT_SOURCE_e_ {
    NAND_BBT_FROM_NONE,   /* neither copy could be loaded */
    NAND_BBT_FROM_MAIN,
    NAND_BBT_FROM_MIRR
} NAND_BBT_SOURCE_e;

/* Module buffers, shared by every operation here (DMA targets: cache-line aligned). */
static UINT8 PageBuf[ZELV_NAND_MAIN_SIZE] __attribute__((aligned(32)));
static UINT8 SpareBuf[128] __attribute__((aligned(32)));
static UINT8 CheckBuf[ZELV_NAND_MAIN_SIZE] __attribute__((aligned(32)));

/*
 * The table goes to the flash and comes back through PageBuf, one byte per
 * four blocks up to the blocks it can hold: the copies in and out of it stay
 * inside both.
 */
static_assert(NAND_BBT_MAX_BLOCKS / 4 <= sizeof(g_Bbt), "the blocks the table holds fit g_Bbt");
static_assert(sizeof(g_Bbt) <= sizeof(PageBuf), "the table fits the page buffer it is copied through");

/* Blocks of the device that the table holds. */
static UINT32 NandBbtBlocks(const ZELV_NAND_DEV_s *pDev)
{
    UINT32 Total = pDev->DevLogicInfo.TotalBlocks;
    return (Total > NAND_BBT_MAX_BLOCKS) ? NAND_BBT_MAX_BLOCKS : Total;
}

/* Where the write of this copy last went; NULL for a descriptor of neither copy. */
static UINT32 *NandBbtTriedBlock(const ZELV_NAND_BBT_DESC_s *pDesc)
{
    if (pDesc == &g_MainBbtDesc)
        return &g_BbtTried.Main;
    if (pDesc == &g_MirrBbtDesc)
        return &g_BbtTried.Mirr;
    return NULL;
}

/*
 * The block a copy's write passes over for the other copy, described by
 * pOtherDesc: the block that copy holds, or else the one its last write tried
 * (none for no other copy, or one of neither copy that holds no block).
 */
static UINT32 NandBbtOtherCopyBlock(const ZELV_NAND_BBT_DESC_s *pOtherDesc)
{
    const UINT32 *pTried;

    if (pOtherDesc == NULL)
        return NAND_BBT_NO_BLOCK;
    if (pOtherDesc->Block != NAND_BBT_NO_BLOCK)
        return pOtherDesc->Block;
    pTried = NandBbtTriedBlock(pOtherDesc);
    return (pTried != NULL) ? *pTried : NAND_BBT_NO_BLOCK;
}

int NandBbtClassIn(const UINT8 *pTable, UINT32 Block)
{
    UINT32 Entry;

    /* A block beyond what the table can hold is never used. */
    if (Block >= NAND_BBT_MAX_BLOCKS)
        return NAND_BLOCK_INITIAL_BAD;

    Entry = (pTable[Block >> 2] >> (2 * (Block & 3))) & 3;
    if (Entry == NAND_BBT_GOOD)
        return NAND_BLOCK_GOOD;
    if (Entry == NAND_BBT_INITIAL_BAD)
        return NAND_BLOCK_INITIAL_BAD;
    return NAND_BLOCK_LATE_BAD;
}

int NandBbtCheckBlock(UINT32 Block)
{
    ZELV_NAND_DEV_s *pDev = ZelvRTSL_NandGetDev();
    UINT32 SpareSize = pDev->DevLogicInfo.SpareSize;
    UINT32 i;

    if (ZelvNonOS_NandRead(Block, 0, 4, NULL, CheckBuf, NAND_AREA_SPARE_RAW) < 0) {
        ZelvNonOS_UartPrintf("ZelvNand_Read failed, treat this block as bad block!");
        return NAND_BLOCK_INITIAL_BAD;
    }

    for (i = 0; i < 4; i++) {
        UINT8 Mark;
        if (SpareSize == 64 || SpareSize == 128) {
            Mark = CheckBuf[SpareSize * i];
        } else if (SpareSize == 16) {
            Mark = CheckBuf[16 * i + offsetof(NAND_SPARE_LAYOUT_SMALL_s, BI)];
        } else {
            ZelvNonOS_UartPrintf("Unknown spare size, treat this block as bad block");
            return NAND_BLOCK_INITIAL_BAD;
        }
        if (Mark != 0xFF)
            return (i < 2) ? NAND_BLOCK_INITIAL_BAD : NAND_BLOCK_LATE_BAD;
    }
    return NAND_BLOCK_GOOD;
}

int ZelvNonOS_NandBbtIsBadBlock(UINT32 Block)
{
    if (BBT_EXIST < 0)
        return NandBbtCheckBlock(Block);
    return NandBbtClassIn(g_Bbt, Block);
}

int NandBbtCheckPattern(UINT8 *pStr, ZELV_NAND_BBT_DESC_s *pMainDesc)
{
    UINT32 i;

    for (i = 0; i < pMainDesc->PatternLen; i++) {
        if (pStr[pMainDesc->PatternOffset + i] != pMainDesc->pPattern[i])
            return -1;
    }
    return 0;
}

int NandBbtSearch(ZELV_NAND_BBT_DESC_s *pMainDesc)
{
    ZELV_NAND_DEV_s *pDev = ZelvRTSL_NandGetDev();
    UINT32 Total = pDev->DevLogicInfo.TotalBlocks;
    UINT32 Start = 0;
    UINT32 Block, k;

    /* Highest good block; block 0 is not asked. */
    for (Block = Total - 1; Total > 1 && Block >= 1; Block--) {
        if (ZelvNonOS_NandBbtIsBadBlock(Block) == NAND_BLOCK_GOOD) {
            Start = Block;
            break;
        }
    }

    pMainDesc->Block = NAND_BBT_NO_BLOCK;
    if (pMainDesc->MaxSearchBlks == 0)
        return -1;

    for (k = 0; k < pMainDesc->MaxSearchBlks && k <= Start; k++) {
        Block = Start - k;
        if (ZelvNonOS_NandRead(Block, 0, 1, NULL, SpareBuf, NAND_AREA_SPARE_RAW) < 0) {
            ZelvNonOS_UartPrintf("Read spare failed <block %d, page 0>, try next block.", Block);
            continue;
        }
        if (NandBbtCheckPattern(SpareBuf, pMainDesc) == 0) {
            pMainDesc->Block = Block;
            return 0;
        }
    }
    return -1;
}

int NandBbtRead(ZELV_NAND_BBT_DESC_s *pMainDesc)
{
    ZELV_NAND_DEV_s *pDev = ZelvRTSL_NandGetDev();
    UINT32 Bytes = NandBbtBlocks(pDev) / 4;
    UINT32 i;

    if (ZelvNonOS_NandRead(pMainDesc->Block, 0, 1, PageBuf, NULL, NAND_AREA_MAIN_ECC) < 0) {
        ZelvNonOS_UartPrintf("Read failed. <block %d, page 0>.", pMainDesc->Block);
        return -1;
    }
    for (i = 0; i < Bytes; i++)
        g_Bbt[i] = (UINT8)~PageBuf[i];
    return 0;
}

/* Enters every block's marks into g_Bbt, with a line per bad block when Report is set. */
static UINT32 NandBbtScan(int Report)
{
    ZELV_NAND_DEV_s *pDev = ZelvRTSL_NandGetDev();
    UINT32 Total = NandBbtBlocks(pDev);
    UINT32 Block;
    UINT32 BadBlocks = 0;

    memset(g_Bbt, 0, sizeof(g_Bbt));
    for (Block = 0; Block < Total; Block++) {
        int Class = NandBbtCheckBlock(Block);
        if (Class == NAND_BLOCK_INITIAL_BAD) {
            if (Report)
                ZelvNonOS_UartPrintf("\r\nInitial bad block found at %d.", Block);
            g_Bbt[Block >> 2] |= (UINT8)(NAND_BBT_INITIAL_BAD << (2 * (Block & 3)));
            BadBlocks++;
        } else if (Class == NAND_BLOCK_LATE_BAD) {
            if (Report)
                ZelvNonOS_UartPrintf("\r\nLate developed bad block found at %d.", Block);
            g_Bbt[Block >> 2] |= (UINT8)(NAND_BBT_LATE_BAD << (2 * (Block & 3)));
            BadBlocks++;
        }
    }
    return BadBlocks;
}

void NandBbtCreate(void)
{
    ZelvNonOS_UartPrintf("\r\nScanning device to create bad blocks table.");
    if (NandBbtScan(1) == 0)
        ZelvNonOS_UartPrintf("\r\nNo bad block found.");
}

int NandBbtWrite(ZELV_NAND_BBT_DESC_s *pMainDesc, ZELV_NAND_BBT_DESC_s *pMirrDesc)
{
    ZELV_NAND_DEV_s *pDev = ZelvRTSL_NandGetDev();
    UINT32 Total = pDev->DevLogicInfo.TotalBlocks;
    UINT32 MainSize = pDev->DevLogicInfo.MainSize;
    UINT32 SpareSize = pDev->DevLogicInfo.SpareSize;
    UINT32 Blocks = NandBbtBlocks(pDev);
    UINT32 Block = pMainDesc->Block;
    UINT32 k;
    int Ret;

    if (MainSize > sizeof(PageBuf))
        MainSize = sizeof(PageBuf);
    if (SpareSize > sizeof(SpareBuf))
        SpareSize = sizeof(SpareBuf);

    if (Block == NAND_BBT_NO_BLOCK) {
        /*
         * Candidates from the top down; only factory-bad blocks and the other
         * copy's block (the one it holds, or else the one its last write
         * tried) are passed over.
         */
        UINT32 Other = NandBbtOtherCopyBlock(pMirrDesc);

        for (k = 0; k < pMainDesc->MaxSearchBlks && k < Total; k++) {
            UINT32 Cand = Total - 1 - k;
            if (ZelvNonOS_NandBbtIsBadBlock(Cand) == NAND_BLOCK_INITIAL_BAD)
                continue;
            if (Cand == Other)
                continue;
            Block = Cand;
            break;
        }
        if (Block == NAND_BBT_NO_BLOCK) {
            ZelvNonOS_UartPrintf("No space left to write bad block table.");
            return -1;
        }
    }
    {
        UINT32 *pTried = NandBbtTriedBlock(pMainDesc);
        if (pTried != NULL)
            *pTried = Block;
    }

    memset(PageBuf, 0xFF, MainSize);
    memset(SpareBuf, 0xFF, SpareSize);
    for (k = 0; k < Blocks; k += 4)
        PageBuf[k / 4] = (UINT8)~g_Bbt[k / 4];
    memcpy(&SpareBuf[pMainDesc->PatternOffset], pMainDesc->pPattern, pMainDesc->PatternLen);

    Ret = ZelvNonOS_NandErase(Block);
    if (Ret < 0) {
        ZelvNonOS_UartPrintf("Erase failed. <block %d>.", Block);
        return Ret;
    }

    Ret = ZelvNonOS_NandProgram(Block, 0, 1, PageBuf, SpareBuf, NAND_AREA_MAIN_SPARE_ECC);
    if (Ret < 0) {
        ZelvNonOS_UartPrintf("Program failed. <block %d, page 0>.", Block);
        return Ret;
    }

    Ret = ZelvNonOS_NandRead(Block, 0, 1, CheckBuf, NULL, NAND_AREA_MAIN_ECC);
    if (Ret < 0) {
        ZelvNonOS_UartPrintf("Read failed. <block %d, page 0>.", Block);
        return Ret;
    }
    if (memcmp(PageBuf, CheckBuf, MainSize) != 0) {
        ZelvNonOS_UartPrintf("Check failed. <block %d, page 0>.", Block);
        return -1;
    }

    Ret = ZelvNonOS_NandRead(Block, 0, 1, NULL, CheckBuf, NAND_AREA_SPARE_ECC);
    if (Ret < 0) {
        ZelvNonOS_UartPrintf("Read failed. <block %d, page 0>.", Block);
        return Ret;
    }
    if (NandBbtCheckPattern(CheckBuf, pMainDesc) != 0) {
        ZelvNonOS_UartPrintf("Check spare failed. <block %d, page 0>.", Block);
        return -1;
    }

    pMainDesc->Block = Block;
    return 0;
}

/*
 * Loads g_Bbt from the main copy, or from the mirror when the main copy is
 * missing or its page cannot be read. NAND_BBT_FROM_NONE when neither copy
 * could be loaded (g_Bbt then holds what it held).
 */
static NAND_BBT_SOURCE_e NandBbtLoad(ZELV_NAND_BBT_DESC_s *pMainDesc, ZELV_NAND_BBT_DESC_s *pMirrDesc)
{
    if (pMainDesc->Block != NAND_BBT_NO_BLOCK && NandBbtRead(pMainDesc) == 0)
        return NAND_BBT_FROM_MAIN;
    if (pMirrDesc->Block != NAND_BBT_NO_BLOCK && NandBbtRead(pMirrDesc) == 0)
        return NAND_BBT_FROM_MIRR;
    return NAND_BBT_FROM_NONE;
}

int NandBbtCheckCreate(ZELV_NAND_BBT_DESC_s *pMainDesc, ZELV_NAND_BBT_DESC_s *pMirrDesc)
{
    int Ret, MirrRet;

    /*
     * A copy whose page cannot be read counts as missing: the table comes
     * from the other copy, and else from the marks, as when neither is
     * found. Starting from an all-good table instead would erase and program
     * the factory-bad blocks. The copy that could not be read is rewritten in
     * its own block.
     */
    switch (NandBbtLoad(pMainDesc, pMirrDesc)) {
    case NAND_BBT_FROM_MAIN:
        if (pMirrDesc->Block != NAND_BBT_NO_BLOCK)
            return 0;
        return NandBbtWrite(pMirrDesc, pMainDesc);
    case NAND_BBT_FROM_MIRR:
        return NandBbtWrite(pMainDesc, pMirrDesc);
    case NAND_BBT_FROM_NONE:
        break;
    }

    /*
     * Both copies are written even when the main copy could not be, so that
     * the table reaches the flash at all; the result is the first failure.
     */
    NandBbtCreate();
    Ret = NandBbtWrite(pMainDesc, pMirrDesc);
    MirrRet = NandBbtWrite(pMirrDesc, pMainDesc);
    return (Ret < 0) ? Ret : MirrRet;
}

int ZelvNonOS_NandBbtExist(void)
{
    int Ret;

    (void)NandBbtSearch(&g_MainBbtDesc);
    (void)NandBbtSearch(&g_MirrBbtDesc);
    Ret = NandBbtCheckCreate(&g_MainBbtDesc, &g_MirrBbtDesc);
    BBT_EXIST = 1;
    return Ret;
}

int ZelvNonOS_NandBbtUpdate(UINT32 BadBlock, UINT32 GoodBlock, UINT32 Type)
{
    int Ret;
    int Rounds = 0;

    if (BadBlock != 0) {
        if (BadBlock < NAND_BBT_MAX_BLOCKS) {
            UINT32 Value = (Type & 2) ? NAND_BBT_LATE_BAD : NAND_BBT_INITIAL_BAD;
            g_Bbt[BadBlock >> 2] |= (UINT8)(Value << (2 * (BadBlock & 3)));
        }
    } else if (GoodBlock < NAND_BBT_MAX_BLOCKS) {
        g_Bbt[GoodBlock >> 2] &= (UINT8)~(3u << (2 * (GoodBlock & 3)));
    }

    if (BBT_EXIST <= 0)
        return 0;

    /*
     * A change made while the copies are being written (a table block failed
     * and was marked, or was cleared by its erase) is left to the rewrite in
     * progress, which writes both copies again with the current table.
     */
    if (g_BbtNest.Rewriting) {
        g_BbtNest.Pending = 1;
        return 0;
    }

    g_BbtNest.Rewriting = 1;
    do {
        int MirrRet;

        g_BbtNest.Pending = 0;
        /*
         * The mirror is written even when the main copy could not be: a copy
         * left behind would otherwise be the only one a later boot finds, and
         * it would hold failed blocks as good. The result is the first failure.
         */
        Ret = NandBbtWrite(&g_MainBbtDesc, &g_MirrBbtDesc);
        MirrRet = NandBbtWrite(&g_MirrBbtDesc, &g_MainBbtDesc);
        if (Ret >= 0)
            Ret = MirrRet;
        Rounds++;
    } while (Ret >= 0 && g_BbtNest.Pending && Rounds < NAND_BBT_MAX_REWRITES);
    g_BbtNest.Rewriting = 0;
    g_BbtNest.Pending = 0;

    return Ret;
}

/* The run's table, kept aside while a later boot's is built in g_Bbt. */
static UINT8 RunBbt[NAND_BBT_SIZE];

void NandBbtLaterBootTable(UINT8 *pTable)
{
    ZELV_NAND_BBT_DESC_s Main = g_MainBbtDesc;
    ZELV_NAND_BBT_DESC_s Mirr = g_MirrBbtDesc;
    int Exist = BBT_EXIST;
    int WasMarkingNothing;

    /*
     * As at bring-up: queries read the marks, g_Bbt starts all good, the table
     * comes from the main copy, else the mirror, else the marks. The reads
     * only look (a read that fails marks nothing) and nothing is written.
     */
    memcpy(RunBbt, g_Bbt, sizeof(g_Bbt));
    memset(g_Bbt, 0, sizeof(g_Bbt));
    BBT_EXIST = -1;
    WasMarkingNothing = ZelvNonOS_NandSetReadsMarkNothing(1);
    (void)NandBbtSearch(&Main);
    (void)NandBbtSearch(&Mirr);
    if (NandBbtLoad(&Main, &Mirr) == NAND_BBT_FROM_NONE)
        (void)NandBbtScan(0);
    (void)ZelvNonOS_NandSetReadsMarkNothing(WasMarkingNothing);
    memcpy(pTable, g_Bbt, sizeof(g_Bbt));
    memcpy(g_Bbt, RunBbt, sizeof(g_Bbt));
    BBT_EXIST = Exist;
}
