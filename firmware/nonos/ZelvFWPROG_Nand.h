/* The programmer: image checks, partition programming and partition erase. */
#ifndef ZELV_FWPROG_NAND_H
#define ZELV_FWPROG_NAND_H

#include "ZelvTypes.h"

#define ZELV_BST_MAX_LEN 2048u       /* the bootstrap must fit its one page */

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
 * Entries lost from the partition table on the flash. A table write that
 * fails after the table block was erased (the block gone bad, or the table
 * started over) loses the entries of images programmed before it. Bit i of
 * Programmed: the image at ppImage[i] (its header first) went into partition
 * i. Bit i of the result: the table on the flash does not hold its entry as
 * the header gives it, or the table cannot be read.
 */
UINT32 ZelvFWPROG_NandLostEntries(UINT32 Programmed, UINT8 *const *ppImage);

/* Progress callback of block-range programming: "\rprogress: %d". */
int NandOutputProgress(int Percentage, void *pArg);

#endif
