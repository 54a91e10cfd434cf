/* Partition sizes of this board. The Linux partitions (7, 8, 9) and the two
 * storage partitions get no space of their own; Storage0 takes what is left. */
#include "ZelvBSP_Partition.h"

const int ZelvFW_PartitionSize[ZELV_NUM_FW_PARTITION] = {
    0x800,       /* Bootstrap */
    0x40000,     /* Partition Table */
    0x40000,     /* Bootloader */
    0x200000,    /* SD Firmware Update Code */
    0x2000000,   /* System Software */
    0x800000,    /* DSP uCode */
    0xE00000,    /* System ROM Data */
    0,           /* Linux Kernel */
    0,           /* Linux Root FS */
    0,           /* Linux Hibernation Image */
    0,           /* Storage1 */
    0,           /* Storage2 */
    0xC00000,    /* Index for Video Recording */
    0x40000,     /* User Settings */
    0x100000,    /* Calibration Data */
};
