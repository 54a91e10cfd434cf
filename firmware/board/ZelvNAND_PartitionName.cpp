#include "ZelvNAND_PartitionName.h"

/* Ids 10 and 11 (ZELV_PARTITION_STORAGE0/1) are shown as Storage1 and Storage2. */
const char *const ZelvNAND_PartitionName[ZELV_NUM_FW_PARTITION + 1] = {
    "Bootstrap",
    "Partition Table",
    "Bootloader",
    "SD Firmware Update Code",
    "System Software",
    "DSP uCode",
    "System ROM Data",
    "Linux Kernel",
    "Linux Root FS",
    "Linux Hibernation Image",
    "Storage1",
    "Storage2",
    "Index for Video Recording",
    "User Settings",
    "Calibration Data",
    "ALL",
};
