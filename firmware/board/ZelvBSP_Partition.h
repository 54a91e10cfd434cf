/* Board data: the size in bytes of every partition, by partition id. */
#ifndef ZELV_BSP_PARTITION_H
#define ZELV_BSP_PARTITION_H

#include "ZelvTypes.h"

extern const int ZelvFW_PartitionSize[ZELV_NUM_FW_PARTITION];

#endif
