/*
 * Image programming over a block range: factory-bad blocks are skipped, every
 * other block is erased, the image goes in page by page with a read-back
 * compare of each page, a block that fails is marked and left and its data
 * goes again into the next block, and once the image is complete the rest of
 * the range is erased.
 *
 * Every page is programmed whole from the caller's buffer, the image's last
 * one included: the bytes past RawSize in it are what the buffer holds there.
 * The callers' buffers are whole pages: the payload's images carry zero fill
 * to whole 2048-byte units, the partition table goes from a 16 KiB staging
 * buffer.
 */
#include "ZelvNonOS_NAND.h"

#include <string.h>

#include "ZelvNonOS_NandBBT.h"
#include "ZelvNonOS_UART.h"
#include "ZelvRTSL_NAND.h"

/* Read-back of one page. */
static UINT8 CheckBuf[NAND_PROG_CHECK_BUF_SIZE] __attribute__((aligned(32)));

int ZelvNonOS_NandProgBlock(UINT8 *pRaw, UINT32 RawSize, UINT32 StartBlk, UINT32 NumBlks,
                            int (*OutputProgress)(int Percentage, void *pArg), void *pArg)
{
    ZELV_NAND_DEV_s *pDev = ZelvRTSL_NandGetDev();
    UINT32 MainSize = pDev->DevLogicInfo.MainSize;
    UINT32 PagesPerBlock = pDev->pNandInfo->PagesPerBlock;
    UINT32 EndBlk = StartBlk + NumBlks;
    UINT32 Divisor;
    UINT32 PreOffset = 0;
    UINT32 Offset;
    UINT32 Block, Page;
    int FirmOK = 0;
    int RetVal = -1;

    if (StartBlk >= EndBlk)
        return -1;
    /* A geometry this operation cannot serve writes nothing. */
    if (PagesPerBlock == 0 || MainSize == 0 || MainSize > sizeof(CheckBuf))
        return -1;

    Divisor = RawSize / 100;

    for (Block = StartBlk; Block < EndBlk; Block++) {
        int Class = ZelvNonOS_NandBbtIsBadBlock(Block);
        int Abandon = 0;
        int Complete = 0;

        if (NandBlockIsSkipped(Class)) {
            ZelvNonOS_NandOutputBadBlock(Block, Class);
            RetVal = 0;
            continue;
        }

        RetVal = ZelvNonOS_NandErase(Block);
        if (RetVal < 0) {
            ZelvNonOS_UartPrintf("\r\nerase failed. <block %d>", Block);
            if (NandMarkBlock(Block) != 0)
                ZelvNonOS_UartPrintf("\r\nmark bad block failed. <block %d>...", Block);
            ZelvNonOS_UartPrintf("\r\nTry next block...");
            continue;
        }

        if (FirmOK == 1)
            continue;

        Offset = PreOffset;
        for (Page = 0; Page < PagesPerBlock; Page++) {
            /* The last page too goes whole from the buffer (see the header). */
            UINT8 *pSrc = pRaw + Offset;

            if (ZelvNonOS_NandProgram(Block, Page, 1, pSrc, NULL, NAND_AREA_MAIN_ECC) < 0) {
                ZelvNonOS_UartPrintf("\r\nprogram failed. <block %d, page %d>", Block, Page);
                Abandon = 1;
                break;
            }
            if (ZelvNonOS_NandRead(Block, Page, 1, CheckBuf, NULL, NAND_AREA_MAIN_ECC) < 0) {
                ZelvNonOS_UartPrintf("\r\nread failed. <block %d, page %d>", Block, Page);
                Abandon = 1;
                break;
            }
            if (memcmp(pSrc, CheckBuf, MainSize) != 0) {
                ZelvNonOS_UartPrintf("\r\ncheck failed. <block %d, page %d>", Block, Page);
                Abandon = 1;
                break;
            }

            Offset += MainSize;
            if (Offset >= RawSize) {
                PreOffset = Offset;
                FirmOK = 1;
                RetVal = 0;
                if (OutputProgress != NULL)
                    (void)OutputProgress(100, pArg);
                Complete = 1;
                break;
            }
        }

        if (Abandon) {
            if (NandMarkBlock(Block) != 0)
                ZelvNonOS_UartPrintf("\r\nmark bad block failed. <block %d>...", Block);
            ZelvNonOS_NandOutputBadBlock(Block, ZelvNonOS_NandBbtIsBadBlock(Block));
            RetVal = 0;
            continue;
        }
        if (Complete)
            continue;

        /* Block full, image not yet complete: its data is committed. */
        PreOffset = Offset;
        RetVal = 0;
        if (OutputProgress != NULL)
            (void)OutputProgress((int)((Divisor != 0) ? PreOffset / Divisor : 0), pArg);
    }

    if (FirmOK == 1 && RetVal >= 0)
        return RetVal;
    return -1;
}
