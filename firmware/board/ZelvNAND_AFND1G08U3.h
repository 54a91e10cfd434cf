/* Device-table entry of the NAND part on this board: ATO AFND1G08U3. */
#ifndef ZELV_NAND_AFND1G08U3_H
#define ZELV_NAND_AFND1G08U3_H

#include "ZelvRTSL_NAND.h"

/* Writable: configuration stores a raised EccBits back into it. */
extern ZELV_NAND_DEV_INFO_s ZelvNAND_DevInfo;

#endif /* ZELV_NAND_AFND1G08U3_H */
