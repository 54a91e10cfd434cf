// Board data the NAND manager reads whose owner is not in the tree yet. Weak,
// so the real definitions take over as soon as they exist.
#include "ZelvTypes.h"

__attribute__((weak)) extern const int ZelvFW_PartitionSize[ZELV_NUM_FW_PARTITION] = {
    0x800, 0x40000, 0x40000, 0x200000, 0x2000000, 0x800000, 0xE00000, 0, 0, 0,
    0, 0, 0xC00000, 0x40000, 0x100000,
};

__attribute__((weak)) extern const char *const ZelvNAND_PartitionName[ZELV_NUM_FW_PARTITION + 1] = {
    "Bootstrap", "Partition Table", "Bootloader", "SD Firmware Update Code", "System Software",
    "DSP uCode", "System ROM Data", "Linux Kernel", "Linux Root FS", "Linux Hibernation Image",
    "Storage1", "Storage2", "Index for Video Recording", "User Settings", "Calibration Data", "ALL",
};
