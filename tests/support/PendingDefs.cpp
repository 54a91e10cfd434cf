// Definitions the flash driver links against whose owners are not in the tree
// yet. Weak, so the real definitions take over as soon as they exist.
#include "ZelvRTSL_MMU.h"

__attribute__((weak)) ZELV_MMU_USER_CTRL_s ZelvMmuUserCtrl;
