/*
 * The programmer's partition work: check one embedded image, program it into
 * its partition's block range, record its header in the partition table; and
 * erase a partition (after the system software and the Linux kernel, the
 * hibernation partition).
 */
#include "ZelvFWPROG_Nand.h"

#include <stdio.h>
#include <string.h>

#include "ZelvBSP_Partition.h"
#include "ZelvFwImages.h"
#include "ZelvNAND_PartitionName.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"
#include "ZelvNonOS_NandPart.h"
#include "ZelvNonOS_NandPartTable.h"
#include "ZelvNonOS_UART.h"
#include "ZelvRTSL_NAND.h"
#include "ZelvUtility.h"

#define FWPROG_PRINT_BUF_SIZE 64
#define DTB_MAGIC             0xD00DFEEDu
#define DTB_MIN_VERSION       16u     /* a tree must have a version above this */

static void FwprogFill(void *pDst, UINT8 Value, UINT32 Size)
{
    UINT8 *p = (UINT8 *)pDst;
    for (UINT32 i = 0; i < Size; i++)
        p[i] = Value;
}

static UINT32 FwprogReadBe32(const UINT8 *p)
{
    return ((UINT32)p[0] << 24) | ((UINT32)p[1] << 16) | ((UINT32)p[2] << 8) | (UINT32)p[3];
}

/*
 * Whether a blob of BlobLen bytes holds its header and the data that
 * programming reads: ImgLen bytes, rounded up to whole pages (one page for an
 * empty image).
 */
static bool FwprogDataFitsBlob(UINT32 ImgLen, UINT32 BlobLen)
{
    if (BlobLen < sizeof(ZELV_IMG_HEADER))
        return false;
    UINT64 Read = (UINT64)NandWholePages(ImgLen) * ZELV_NAND_MAIN_SIZE;
    if (Read == 0)
        Read = ZELV_NAND_MAIN_SIZE;
    return Read <= (UINT64)(BlobLen - sizeof(ZELV_IMG_HEADER));
}

/* The partition-table entry of a programmed image: its header's words and the table magic. */
static ZELV_NAND_PART_s FwprogEntryOf(const ZELV_IMG_HEADER *pHeader)
{
    ZELV_NAND_PART_s Entry;

    Entry.Crc32 = pHeader->Crc32;
    Entry.VerNum = pHeader->VerNum;
    Entry.VerDate = pHeader->VerDate;
    Entry.ImgLen = pHeader->ImgLen;
    Entry.MemAddr = pHeader->MemAddr;
    Entry.Flag = pHeader->Flag;
    Entry.Magic = ZELV_NAND_PTB_MAGIC;
    return Entry;
}

int NandOutputProgress(int Percentage, void *pArg)
{
    char PrintBuf[FWPROG_PRINT_BUF_SIZE];

    (void)pArg;
    snprintf(PrintBuf, sizeof(PrintBuf), "\rprogress: %d", Percentage);
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
    return 0;
}

/* Header checks in their fixed order; 0 when the image may be programmed. */
static int NandValidateImage(const ZELV_IMG_HEADER *pHeader, const UINT8 *pData, UINT32 Len)
{
    if (pHeader->Magic != ZELV_IMG_MAGIC) {
        ZelvNonOS_UartPrintf("\r\nwrong magic!");
        return -1;
    }
    if (pHeader->VerNum == 0) {
        ZelvNonOS_UartPrintf("\r\ninvalid version!");
        return -4;
    }
    if (pHeader->VerDate == 0) {
        ZelvNonOS_UartPrintf("\r\ninvalid date!");
        return -5;
    }
    /* A header that claims more data than its blob holds would make the CRC and
     * the programming read past the blob. */
    if (!FwprogDataFitsBlob(pHeader->ImgLen, Len)) {
        ZelvNonOS_UartPrintf("\r\nImgLen is bigger than the image!");
        return -2;
    }
    ZelvNonOS_UartPrintf("\r\nverifying image crc ...");
    UINT32 RawCrc32 = ZelvUtility_Crc32(pData, pHeader->ImgLen);
    if (RawCrc32 != pHeader->Crc32) {
        ZelvNonOS_UartPrintf("0x%08x != 0x%08x failed!", RawCrc32, pHeader->Crc32);
        return -3;
    }
    ZelvNonOS_UartPrintf(" Done\n");
    return 0;
}

/* The embedded device tree, when it is one the kernel can boot with. */
static const UINT8 *FwprogFindDtb(UINT32 *pDtbLen)
{
    if (DtbImageBegin == 0)
        return NULL;
    const ZELV_IMG_HEADER *pDtbHeader = (const ZELV_IMG_HEADER *)(uintptr_t)DtbImageBegin;
    const UINT8 *pTree = (const UINT8 *)(uintptr_t)DtbImageBegin + sizeof(ZELV_IMG_HEADER);
    UINT32 BlobLen = DtbImageEnd - DtbImageBegin;
    /* The tree's magic and version words must lie inside the blob. */
    if (BlobLen < sizeof(ZELV_IMG_HEADER) + 24)
        return NULL;
    if (FwprogReadBe32(pTree) != DTB_MAGIC || FwprogReadBe32(pTree + 20) <= DTB_MIN_VERSION)
        return NULL;
    if (!FwprogDataFitsBlob(pDtbHeader->ImgLen, BlobLen)) {
        ZelvNonOS_UartPrintf("\r\nDTB ImgLen is bigger than the image!");
        return NULL;
    }
    *pDtbLen = pDtbHeader->ImgLen;
    return pTree;
}

/* The Linux partition's last block holds the device tree: the kernel must
 * leave it free. Whether the kernel's NumBlks blocks hold the image and that
 * block; when they do not, it says so on the console. */
static bool FwprogKernelLeavesDtbBlock(const ZELV_IMG_HEADER *pHeader, UINT32 NumBlks)
{
    char PrintBuf[FWPROG_PRINT_BUF_SIZE];

    if (NumBlks != 0) {
        UINT32 BlkBytes = (UINT32)ZelvFW_PartitionSize[ZELV_PARTITION_LINUX_KERNEL] / NumBlks;
        if (BlkBytes != 0) {
            UINT32 Needed = pHeader->ImgLen / BlkBytes;
            if (pHeader->ImgLen % BlkBytes)
                Needed++;
            Needed++;
            if (NumBlks >= Needed)
                return true;
        }
    }
    snprintf(PrintBuf, sizeof(PrintBuf), "Please reserve 1 block for Linux DTB! %s",
             ZelvNAND_PartitionName[ZELV_PARTITION_LINUX_KERNEL]);
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
    return false;
}

/* Programs the embedded device tree, when there is one, into the last of the
 * kernel's NumBlks blocks from StartBlk; returns the blocks left to the
 * kernel. NumBlks is at least 1: the caller's room check has passed, and it
 * asks for one block more than the kernel needs. The block programmer prints
 * the lines of a tree that fails to program; its result is dropped here, and
 * the kernel leaves the tree's block alone all the same. */
static UINT32 FwprogProgramDtb(UINT32 StartBlk, UINT32 NumBlks)
{
    UINT32 DtbLen = 0;
    const UINT8 *pTree = FwprogFindDtb(&DtbLen);

    if (pTree == NULL) {
        ZelvNonOS_UartPrintf("\r\nDTB is not found in firmware!");
        ZelvNonOS_UartPrintf("\r\nLinux can't be booted!\r\n");
        return NumBlks;
    }
    ZelvNonOS_UartPrintf("\r\nDTB found in firmware!");
    ZelvNonOS_UartPrintf("\r\nProgram DTB to the last block of Linux partition!\r\n");
    (void)ZelvNonOS_NandProgBlock((UINT8 *)pTree, DtbLen, StartBlk + NumBlks - 1, 1, NandOutputProgress, NULL);
    return NumBlks - 1;
}

/* A table whose firmware entries lack the magic is not current: start over,
 * keeping the parameter block when it is valid. */
static void FwprogSanitizePartTable(ZELV_NAND_PART_TABLE_s *pPtb)
{
    for (int i = 0; i < ZELV_NUM_FW_ONLY_PARTITION; i++) {
        if (pPtb->Part[i].Magic == ZELV_NAND_PTB_MAGIC)
            continue;
        ZelvNonOS_UartPrintf("\r\nPTB on flash is outdated, sanitizing ...");
        if (pPtb->Param.Magic == ZELV_NAND_PTB_MAGIC) {
            ZelvNonOS_UartPrintf("\r\nKeep net device info ...");
            FwprogFill(pPtb->Part, 0, sizeof(pPtb->Part));
        } else {
            FwprogFill(pPtb, 0, sizeof(*pPtb));
        }
        for (int k = 0; k < ZELV_NUM_FW_ONLY_PARTITION; k++)
            pPtb->Part[k].Magic = ZELV_NAND_PTB_MAGIC;
        return;
    }
}

int ZelvFWPROG_NandPart(int PartID, UINT8 *pImage, UINT32 Len)
{
    char PrintBuf[FWPROG_PRINT_BUF_SIZE];
    /* Read by DMA: on a cache line of its own, so no bounce copy is needed. */
    ZELV_NAND_PART_TABLE_s Ptb __attribute__((aligned(32)));
    const ZELV_IMG_HEADER *pHeader = (const ZELV_IMG_HEADER *)pImage;
    int RetVal;

    if (PartID < 0 || PartID > ZELV_PARTITION_LINUX_HIBERNATION_IMAGE || PartID == ZELV_PARTITION_TABLE)
        return -1;

    snprintf(PrintBuf, sizeof(PrintBuf), "\r\nProgram %s to NAND flash ...", ZelvNAND_PartitionName[PartID]);
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);

    UINT32 StartBlk = ZelvNAND_FwPartInfo.StartBlk[PartID];
    UINT32 NumBlks = ZelvNAND_FwPartInfo.NumBlks[PartID];

    RetVal = NandValidateImage(pHeader, pImage + sizeof(ZELV_IMG_HEADER), Len);
    if (RetVal < 0)
        return RetVal;

    if (PartID == ZELV_PARTITION_BOOTSTRAP) {
        if (pHeader->ImgLen > ZELV_BST_MAX_LEN) {
            ZelvNonOS_UartPrintf("BST length is bigger than 2KB");
            return -2;
        }
    } else if (pHeader->ImgLen > (UINT32)ZelvFW_PartitionSize[PartID]) {
        snprintf(PrintBuf, sizeof(PrintBuf), "%s length is bigger than partition size", ZelvNAND_PartitionName[PartID]);
        ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
        return -2;
    }

    if (PartID == ZELV_PARTITION_LINUX_KERNEL) {
        if (!FwprogKernelLeavesDtbBlock(pHeader, NumBlks))
            return -2;
        NumBlks = FwprogProgramDtb(StartBlk, NumBlks);
    }

    RetVal = ZelvNonOS_NandProgBlock(pImage + sizeof(ZELV_IMG_HEADER), pHeader->ImgLen, StartBlk, NumBlks,
                                     NandOutputProgress, NULL);
    if (RetVal >= 0) {
        if (ZelvNonOS_NandGetPartTable(&Ptb) < 0)
            ZelvNonOS_UartPrintf("\r\nCan't get ptb, erase it");

        FwprogSanitizePartTable(&Ptb);
        Ptb.Part[PartID] = FwprogEntryOf(pHeader);

        ZelvNonOS_NandGetDevParam(&Ptb);
        RetVal = ZelvNonOS_NandSetPartTable(&Ptb);
    }

    /* Whatever programming gave, a new system or kernel invalidates a saved
     * hibernation image. */
    if (PartID == ZELV_PARTITION_SYS_SOFTWARE || PartID == ZELV_PARTITION_LINUX_KERNEL)
        (void)ZelvFWPROG_EraseNandPart(ZELV_PARTITION_LINUX_HIBERNATION_IMAGE);

    return RetVal;
}

/* The bad-block table a later boot builds from the flash. */
static UINT8 LaterBbt[NAND_BBT_SIZE];

/*
 * Whether the run's table and the later boot's agree on which blocks are bad
 * over the blocks of [StartBlk, StartBlk + NumBlks) up to the last one that
 * holds ImgLen bytes (a later boot reads no further).
 */
static int FwprogBlocksAgree(UINT32 StartBlk, UINT32 NumBlks, UINT32 ImgLen)
{
    ZELV_NAND_DEV_s *pDev = ZelvRTSL_NandGetDev();
    UINT32 BlockBytes = pDev->DevLogicInfo.MainSize * pDev->pNandInfo->PagesPerBlock;
    UINT32 Need, Used = 0;

    if (BlockBytes == 0)
        return 0;
    Need = ImgLen / BlockBytes + ((ImgLen % BlockBytes) ? 1 : 0);
    if (Need == 0)
        Need = 1;   /* an empty image still takes one page */
    for (UINT32 i = 0; i < NumBlks && Used < Need; i++) {
        UINT32 Block = StartBlk + i;
        int RunBad = ZelvNonOS_NandBbtIsBadBlock(Block) != NAND_BLOCK_GOOD;
        int LaterBad = NandBbtClassIn(LaterBbt, Block) != NAND_BLOCK_GOOD;
        if (RunBad != LaterBad)
            return 0;
        if (!RunBad)
            Used++;
    }
    return 1;
}

UINT32 ZelvFWPROG_NandCheckLaterBoot(UINT32 Programmed, UINT8 *const *ppImage, UINT32 *pUnrecorded)
{
    ZELV_NAND_PART_TABLE_s Ptb __attribute__((aligned(32)));   /* read by DMA */
    UINT32 Moved = 0;
    UINT32 Unrecorded = 0;
    int TableRead;
    int WasMarkingNothing;

    *pUnrecorded = 0;
    Programmed &= (1u << ZELV_NUM_FW_ONLY_PARTITION) - 1;
    if (Programmed == 0)
        return 0;

    /*
     * Every read here only looks: a failed one marks nothing and starts no
     * table rewrite, it only makes the check conclude what a later boot would.
     */
    WasMarkingNothing = ZelvNonOS_NandSetReadsMarkNothing(1);
    NandBbtLaterBootTable(LaterBbt);

    /* The table read here is the one a later boot reads only when both take the same block for it. */
    TableRead = FwprogBlocksAgree(ZelvNAND_FwPartInfo.StartBlk[ZELV_PARTITION_TABLE],
                                  ZelvNAND_FwPartInfo.NumBlks[ZELV_PARTITION_TABLE], ZELV_NAND_PTB_SIZE) &&
                ZelvNonOS_NandGetPartTable(&Ptb) >= 0;
    (void)ZelvNonOS_NandSetReadsMarkNothing(WasMarkingNothing);

    for (int i = 0; i < ZELV_NUM_FW_ONLY_PARTITION; i++) {
        if ((Programmed & (1u << i)) == 0)
            continue;
        const ZELV_IMG_HEADER *pHeader = (const ZELV_IMG_HEADER *)(const void *)ppImage[i];
        const ZELV_NAND_PART_s Entry = FwprogEntryOf(pHeader);
        if (!FwprogBlocksAgree(ZelvNAND_FwPartInfo.StartBlk[i], ZelvNAND_FwPartInfo.NumBlks[i], pHeader->ImgLen))
            Moved |= 1u << i;
        if (!TableRead || memcmp(&Ptb.Part[i], &Entry, sizeof(Entry)) != 0)
            Unrecorded |= 1u << i;
    }
    *pUnrecorded = Unrecorded;
    return Moved;
}

int ZelvFWPROG_EraseNandPart(int PartID)
{
    ZELV_NAND_DEV_s *pNandDev = ZelvRTSL_NandGetDev();
    ZELV_NAND_PART_META_s Meta __attribute__((aligned(32)));   /* read by DMA */
    ZELV_NAND_PART_TABLE_s Ptb __attribute__((aligned(32)));   /* read by DMA */
    UINT32 StartBlk, EndBlk;
    int RetVal;

    ZelvNonOS_UartPrintf("\r\nerase %s ...", ZelvNAND_PartitionName[PartID]);

    RetVal = ZelvNonOS_NandGetMeta(&Meta);
    if (RetVal < 0)
        return RetVal;

    UINT32 TotalBlocks = pNandDev->DevLogicInfo.TotalBlocks;
    if (PartID == ZELV_PARTITION_ALL) {
        StartBlk = 0;
        EndBlk = TotalBlocks;
    } else {
        StartBlk = Meta.PartInfo[PartID].StartBlk;
        EndBlk = StartBlk + Meta.PartInfo[PartID].NumBlks;
        /* The range comes from flash unchecked: one that wraps or reaches past
         * the device's last block is not erased at all. */
        if (EndBlk < StartBlk || EndBlk > TotalBlocks) {
            ZelvNonOS_UartPrintf(" range beyond the device! <block %d>", StartBlk);
            return -1;
        }
    }

    for (UINT32 Block = StartBlk; Block < EndBlk; Block++) {
        int Class = ZelvNonOS_NandBbtIsBadBlock(Block);
        if (NandBlockIsSkipped(Class)) {
            ZelvNonOS_NandOutputBadBlock(Block, Class);
            RetVal = Class;
        } else {
            RetVal = ZelvNonOS_NandErase(Block);
            if (RetVal < 0)
                ZelvNonOS_UartPrintf(" failed! <block %d>", Block);
        }
    }

    if (RetVal == 0 && PartID != ZELV_PARTITION_ALL) {
        if (PartID == ZELV_PARTITION_TABLE) {
            RetVal = 0;
        } else {
            if (ZelvNonOS_NandGetPartTable(&Ptb) < 0)
                ZelvNonOS_UartPrintf("Can't get ptb, erase it");
            FwprogFill(&Ptb.Part[PartID], 0xFF, sizeof(Ptb.Part[PartID]));
            RetVal = ZelvNonOS_NandSetPartTable(&Ptb);
            if (RetVal < 0) {
                ZelvNonOS_UartPrintf("Unable to update PTB!");
                return RetVal;
            }
        }
    }

    if (RetVal >= 0 && ZelvNAND_FwPartInfo.NumBlks[ZELV_PARTITION_BOOTSTRAP] != 0)
        ZelvNonOS_UartPrintf("Done");
    return RetVal;
}
