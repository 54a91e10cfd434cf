// Partition sizes of a small test board whose Linux kernel partition has
// room: one 128 KiB block for each other firmware partition, four for the
// kernel. Linked as an object ahead of the firmware's libraries, the table
// takes the place of the board's own.
#include "ZelvBSP_Partition.h"

const int ZelvFW_PartitionSize[ZELV_NUM_FW_PARTITION] = {
    0x800, 0x20000, 0x20000, 0x20000, 0x20000, 0x20000, 0x20000,   /* Bootstrap to System ROM Data */
    0x80000, 0, 0,                                                 /* Linux Kernel, Root FS, Hibernation Image */
    0, 0, 0x20000, 0x20000, 0x20000,                               /* media partitions */
};
