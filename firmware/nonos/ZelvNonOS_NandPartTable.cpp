/*
 * Partition table and meta record: read, repair, write and verify, in the
 * first good block of the partition-table partition.
 */
#include "ZelvNonOS_NandPartTable.h"

#include <string.h>

#include "ZelvFwLoader_RegionInfo.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"
#include "ZelvNonOS_NandPart.h"
#include "ZelvNonOS_UART.h"
#include "ZelvRTSL_NAND.h"
#include "ZelvUtility.h"

/* Display names by partition id. */
extern const char *const ZelvNAND_PartitionName[ZELV_NUM_FW_PARTITION + 1];

#define NAND_STAGING_SIZE 16384

/* The table on its way to the flash. */
static UINT8 PtbPageData[NAND_STAGING_SIZE] __attribute__((aligned(32)));
/* The meta record on its way to the flash, then its read-back. */
static UINT8 MetaPageData[NAND_STAGING_SIZE] __attribute__((aligned(32)));

/* Pages of the two records and the first page of the meta record, at the one main-area size served. */
static constexpr UINT32 NAND_PTB_PAGES = NandWholePages(ZELV_NAND_PTB_SIZE);
static constexpr UINT32 NAND_META_PAGES = NandWholePages(ZELV_NAND_META_SIZE);
static constexpr UINT32 NAND_META_FIRST_PAGE = ZELV_NAND_PTB_SIZE / ZELV_NAND_MAIN_SIZE;

/* Block programming reads the table from its staging buffer in whole pages. */
static_assert(sizeof(PtbPageData) >= NAND_PTB_PAGES * ZELV_NAND_MAIN_SIZE,
              "the table's staging buffer holds the table's pages whole");
/* The meta record is programmed from its staging buffer and read back into it in whole pages. */
static_assert(sizeof(MetaPageData) >= NAND_META_PAGES * ZELV_NAND_MAIN_SIZE,
              "the meta record's staging buffer holds the record's pages whole");
/* The readers read whole pages straight into the caller's table and record. */
static_assert(NAND_PTB_PAGES * ZELV_NAND_MAIN_SIZE == sizeof(ZELV_NAND_PART_TABLE_s) &&
                  NAND_META_PAGES * ZELV_NAND_MAIN_SIZE == sizeof(ZELV_NAND_PART_META_s),
              "the table and the meta record are whole pages");
/* The meta record follows the table's pages and shares none of them. */
static_assert(NAND_META_FIRST_PAGE == NAND_PTB_PAGES, "the meta record starts on the page after the table");

/* First block of the partition-table partition whose class is good; NAND_BBT_NO_BLOCK if none. */
static UINT32 NandPtbBlock(void)
{
    UINT32 Start = ZelvNAND_FwPartInfo.StartBlk[ZELV_PARTITION_TABLE];
    UINT32 Num = ZelvNAND_FwPartInfo.NumBlks[ZELV_PARTITION_TABLE];
    UINT32 i;

    for (i = 0; i < Num; i++) {
        if (ZelvNonOS_NandBbtIsBadBlock(Start + i) == NAND_BLOCK_GOOD)
            return Start + i;
    }
    return NAND_BBT_NO_BLOCK;
}

/*
 * Page geometry of the two records. The records are read straight into the
 * caller's buffers in whole pages, and both lie in one block: only the
 * main-area size the device configuration gives is served, with blocks of
 * enough pages for the table and the meta record.
 */
static int NandRecordPagesOk(const ZELV_NAND_DEV_s *pDev)
{
    return pDev->DevLogicInfo.MainSize == ZELV_NAND_MAIN_SIZE &&
           pDev->DevLogicInfo.PagesPerBlock >= NAND_META_FIRST_PAGE + NAND_META_PAGES;
}

int ZelvNonOS_NandGetPartTable(ZELV_NAND_PART_TABLE_s *pTable)
{
    UINT32 Block;

    if (NandRecordPagesOk(ZelvRTSL_NandGetDev())) {
        /*
         * A failed read is tried once more: the programmer starts the table
         * over when it cannot read it, and would lose the entries of the
         * images already programmed to one transfer that went wrong. A block
         * the failed read marked bad is passed over by the second try.
         */
        for (int Try = 0; Try < 2; Try++) {
            Block = NandPtbBlock();
            if (Block != NAND_BBT_NO_BLOCK &&
                ZelvNonOS_NandRead(Block, 0, NAND_PTB_PAGES, (UINT8 *)pTable, NULL, NAND_AREA_MAIN_ECC) >= 0)
                return 0;
        }
    } else {
        ZelvNonOS_UartPrintf("\r\nOut of buf");
    }

    ZelvNonOS_UartPrintf("\r\nGet ptb failed");
    memset(pTable, 0xFF, sizeof(*pTable));
    return -2;
}

int ZelvNonOS_NandGetMeta(ZELV_NAND_PART_META_s *pMeta)
{
    UINT32 Block;

    if (NandRecordPagesOk(ZelvRTSL_NandGetDev())) {
        Block = NandPtbBlock();
        if (Block != NAND_BBT_NO_BLOCK &&
            ZelvNonOS_NandRead(Block, NAND_META_FIRST_PAGE, NAND_META_PAGES, (UINT8 *)pMeta, NULL,
                               NAND_AREA_MAIN_ECC) >= 0)
            return 0;
    }

    ZelvNonOS_UartPrintf("\r\nGet meta failed");
    memset(pMeta, 0xFF, sizeof(*pMeta));
    return -5;
}

void ZelvNonOS_NandGetDevParam(ZELV_NAND_PART_TABLE_s *pTable)
{
    (void)pTable;
}

int ZelvNonOS_NandSetPartTable(ZELV_NAND_PART_TABLE_s *pTable)
{
    int i;

    if (pTable->Param.Magic != ZELV_NAND_PTB_MAGIC) {
        memset(&pTable->Param, 0, sizeof(pTable->Param));
        pTable->Param.Magic = ZELV_NAND_PTB_MAGIC;
    }
    for (i = 0; i < ZELV_NUM_FW_ONLY_PARTITION; i++) {
        if (pTable->Part[i].Magic != ZELV_NAND_PTB_MAGIC) {
            memset(&pTable->Part[i], 0, sizeof(pTable->Part[i]));
            pTable->Part[i].Magic = ZELV_NAND_PTB_MAGIC;
        }
    }

    memset(PtbPageData, 0, sizeof(PtbPageData));
    memcpy(PtbPageData, pTable, sizeof(*pTable));

    if (ZelvNonOS_NandProgBlock(PtbPageData, sizeof(*pTable),
                                ZelvNAND_FwPartInfo.StartBlk[ZELV_PARTITION_TABLE],
                                ZelvNAND_FwPartInfo.NumBlks[ZELV_PARTITION_TABLE], NULL, NULL) < 0) {
        ZelvNonOS_UartPrintf("\r\nSet ptb failed");
        return ZELV_NAND_PTB_NOT_WRITTEN;
    }

    return ZelvNonOS_NandSetMeta();
}

int ZelvNonOS_NandSetMeta(void)
{
    ZELV_NAND_PART_META_s Meta;
    ZELV_PLOAD_PARTITION_s *pLoad = &Meta.PloadInfo;
    UINT32 Block;
    int i;

    memset(&Meta, 0, sizeof(Meta));
    for (i = 0; i < ZELV_NUM_FW_PARTITION; i++) {
        const char *pName = ZelvNAND_PartitionName[i];
        size_t Len = strlen(pName);
        /* A name keeps at least one terminating zero in its field. */
        if (Len > sizeof(Meta.PartInfo[i].Name) - 1)
            Len = sizeof(Meta.PartInfo[i].Name) - 1;
        memcpy(Meta.PartInfo[i].Name, pName, Len);
        Meta.PartDev[i] = 0;
    }
    Meta.Magic = ZELV_NAND_META_MAGIC;
    for (i = 0; i < ZELV_NUM_FW_ONLY_PARTITION; i++) {
        Meta.PartInfo[i].StartBlk = ZelvNAND_FwPartInfo.StartBlk[i];
        Meta.PartInfo[i].NumBlks = ZelvNAND_FwPartInfo.NumBlks[i];
    }
    for (i = ZELV_NUM_FW_ONLY_PARTITION; i < ZELV_NUM_FW_PARTITION; i++) {
        Meta.PartInfo[i].StartBlk = ZelvNAND_NftlPartInfo.StartBlk[i - ZELV_NUM_FW_ONLY_PARTITION];
        Meta.PartInfo[i].NumBlks = ZelvNAND_NftlPartInfo.NumBlks[i - ZELV_NUM_FW_ONLY_PARTITION];
    }

    pLoad->RegionRoStart[0] = Region0RoBase;
    pLoad->RegionRoStart[5] = Region5RoBase;
    pLoad->RegionRwStart[0] = Region0RwBase;
    pLoad->RegionRwStart[5] = Region5RwBase;
    pLoad->RegionRoSize[0] = Region0RoLength;
    pLoad->RegionRoSize[5] = Region5RoLength;
    pLoad->RegionRwSize[0] = Region0RwLength;
    pLoad->RegionRwSize[5] = Region5RwLength;
    pLoad->LinkerStubStart = LinkerStubBase;
    pLoad->LinkerStubSize = LinkerStubLength;
    pLoad->DspBufStart = DspBufBase;
    pLoad->DspBufSize = DspBufLength;

    Meta.Crc32 = ZelvUtility_Crc32(&Meta, ZELV_NAND_META_CRC_LEN);

    memset(MetaPageData, 0, sizeof(MetaPageData));
    memcpy(MetaPageData, &Meta, sizeof(Meta));

    Block = NandRecordPagesOk(ZelvRTSL_NandGetDev()) ? NandPtbBlock() : NAND_BBT_NO_BLOCK;
    if (Block == NAND_BBT_NO_BLOCK) {
        ZelvNonOS_UartPrintf("set meta failed");
        return -4;
    }

    /* The comparison below decides; the page operations mark what they detect themselves. */
    (void)ZelvNonOS_NandProgram(Block, NAND_META_FIRST_PAGE, NAND_META_PAGES, MetaPageData, NULL, NAND_AREA_MAIN_ECC);
    memset(MetaPageData, 0, sizeof(MetaPageData));
    (void)ZelvNonOS_NandRead(Block, NAND_META_FIRST_PAGE, NAND_META_PAGES, MetaPageData, NULL, NAND_AREA_MAIN_ECC);

    if (memcmp(MetaPageData, &Meta, sizeof(Meta)) != 0) {
        ZelvNonOS_UartPrintf("set meta failed");
        return -4;
    }
    return 0;
}
