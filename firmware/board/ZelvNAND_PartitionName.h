/* Display names of the partitions, by partition id; 15 names the whole device. */
#ifndef ZELV_NAND_PARTITION_NAME_H
#define ZELV_NAND_PARTITION_NAME_H

#include "ZelvTypes.h"

#define ZELV_PARTITION_ALL 15   /* erase id of the whole device */

extern const char *const ZelvNAND_PartitionName[ZELV_NUM_FW_PARTITION + 1];

#endif
