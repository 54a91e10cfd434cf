// Definitions the flash driver links against whose owners are not in the tree
// yet. Weak, so the real definitions take over as soon as they exist.
#include "ZelvRTSL_MMU.h"
#include "ZelvRTSL_PLL.h"

#if defined(ZELV_RTSL_PLL_STANDIN)
__attribute__((weak)) ZELV_CLK_DOMAIN_CTRL_s ZelvClkDomainCtrl;
#endif
__attribute__((weak)) ZELV_MMU_USER_CTRL_s ZelvMmuUserCtrl;
