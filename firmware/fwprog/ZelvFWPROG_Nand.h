/* The programmer: image checks, partition programming and partition erase. */
#ifndef ZELV_FWPROG_NAND_H
#define ZELV_FWPROG_NAND_H

#include "ZelvTypes.h"
#include "ZelvRTSL_NAND.h"

#define ZELV_BST_MAX_LEN ZELV_NAND_MAIN_SIZE   /* the bootstrap must fit its one page */

/*
 * Checks the image whose 256-byte header is at pImage (data behind it), programs
 * it into partition PartID (0 or 2-9) and records it in the partition table.
 * Len is the length of the image's blob. 0 on success; -1 partition id not
 * accepted, wrong magic or programming failed; -2 image too large (for its
 * partition or its blob) or no block left for the Linux device tree; -3 CRC
 * mismatch or table not written; -4 no version or meta record not written;
 * -5 no date.
 */
int ZelvFWPROG_NandPart(int PartID, UINT8 *pImage, UINT32 Len);

/* Erases partition PartID (0-14), or the whole device for 15, and clears its
 * table entry. */
int ZelvFWPROG_EraseNandPart(int PartID);

/*
 * Whether a later boot reads back the images of this run: it takes the
 * bad-block table it finds on the flash, not the run's, and the partition
 * table from the first block of the table partition that this table holds
 * good. A failure after an image went in can leave the flash so that it
 * does not: a table copy that could not be rewritten stays behind stale, and
 * a table write that failed after its block was erased loses the entries of
 * the images programmed before it.
 * Bit i of Programmed: the image at ppImage[i] (its header first) went into
 * partition i. Bit i of the result: a later boot takes other blocks of the
 * partition for good than the image was written to. Bit i of *pUnrecorded:
 * the partition table a later boot reads does not hold the image's entry as
 * its header gives it (or cannot be read).
 * The check writes nothing: a read that fails in it marks no block and
 * starts no table rewrite.
 */
UINT32 ZelvFWPROG_NandCheckLaterBoot(UINT32 Programmed, UINT8 *const *ppImage, UINT32 *pUnrecorded);

/* Progress callback of block-range programming: "\rprogress: %d". */
int NandOutputProgress(int Percentage, void *pArg);

#endif
