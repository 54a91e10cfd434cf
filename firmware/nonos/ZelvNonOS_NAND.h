/*
 * NAND flash manager: page and block operations, device bring-up and
 * partition planning, image programming over a block range.
 */
#ifndef ZELV_NONOS_NAND_H
#define ZELV_NONOS_NAND_H

#include "ZelvTypes.h"
#include "ZelvRTSL_NAND.h"

/* Bytes of the read-back buffer of image programming (largest main area served). */
#define NAND_PROG_CHECK_BUF_SIZE 16384

/*
 * Whole main-area pages that Bytes bytes take at the one main-area size the
 * device configuration accepts (0 for none). A power of two: the division
 * and the remainder are a shift and a mask.
 */
static constexpr UINT32 NandWholePages(UINT32 Bytes)
{
    static_assert((ZELV_NAND_MAIN_SIZE & (ZELV_NAND_MAIN_SIZE - 1)) == 0, "the main-area size is a power of two");
    return Bytes / ZELV_NAND_MAIN_SIZE + ((Bytes % ZELV_NAND_MAIN_SIZE) != 0 ? 1 : 0);
}

/* Page and block operations. */
int  ZelvNonOS_NandRead(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare, UINT32 Area);
int  ZelvNonOS_NandProgram(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare, UINT32 Area);
int  ZelvNonOS_NandErase(UINT32 Block);
void ZelvNonOS_NandReset(void);
void ZelvNonOS_NandReadID(ZELV_NAND_DEV_s *pDev);
int  NandMarkBlock(UINT32 Block);
int  NandStatusParse(UINT32 Status);
void ZelvNonOS_NandOutputBadBlock(UINT32 Block, int Type);

/*
 * Nesting guard of marking: a mark of a block that is already being marked
 * (its own spare program failed and marked it again) is not started, and the
 * depth of marks started from inside other marks is bounded.
 */
#define NAND_MARK_MAX_DEPTH 4
typedef struct _ZELV_NAND_MARK_NEST_s_ {
    int    Depth;
    UINT32 Block[NAND_MARK_MAX_DEPTH];
} ZELV_NAND_MARK_NEST_s;
extern ZELV_NAND_MARK_NEST_s g_NandMarkNest;

/*
 * Reads that mark nothing: while the setting is on, a read that fails prints
 * its line and returns its failure but marks no block, so that reading the
 * flash as a later boot would (the end-of-run check) changes neither the
 * flash nor the run's bad-block table. Sets it and returns the setting it
 * replaced, which the caller hands back here when it is done.
 */
int  ZelvNonOS_NandSetReadsMarkNothing(int On);

/* Bring-up: reset, ID, configuration, write-protect pin, bad-block table, plans. */
int  ZelvNonOS_NandInit(const ZELV_NAND_DEV_INFO_s *pNandDevInfo);

/*
 * Image programming over [StartBlk, StartBlk + NumBlks) with read-back
 * verification. pRaw must be readable up to the next page boundary at or
 * above RawSize (one whole page when RawSize is 0): the last page is
 * programmed and compared whole.
 */
int  ZelvNonOS_NandProgBlock(UINT8 *pRaw, UINT32 RawSize, UINT32 StartBlk, UINT32 NumBlks,
                             int (*OutputProgress)(int Percentage, void *pArg), void *pArg);

#endif /* ZELV_NONOS_NAND_H */
