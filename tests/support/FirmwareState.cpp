#include "FirmwareState.h"

#include <cstring>

#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"
#include "ZelvNonOS_NandPart.h"
#include "ZelvRTSL_DMA.h"
#include "ZelvRTSL_FIO.h"

namespace zelvtest {

void resetFirmwareState()
{
    std::memset(g_Bbt, 0, sizeof(g_Bbt));
    BBT_EXIST = -1;
    g_MainBbtDesc.Block = NAND_BBT_NO_BLOCK;
    g_MirrBbtDesc.Block = NAND_BBT_NO_BLOCK;
    g_BbtNest = ZELV_NAND_BBT_NEST_s{};
    g_BbtTried = ZELV_NAND_BBT_TRIED_s{ NAND_BBT_NO_BLOCK, NAND_BBT_NO_BLOCK };
    g_NandMarkNest = ZELV_NAND_MARK_NEST_s{};
    std::memset(&ZelvNAND_FwPartInfo, 0, sizeof(ZelvNAND_FwPartInfo));
    std::memset(&ZelvNAND_NftlPartInfo, 0, sizeof(ZelvNAND_NftlPartInfo));
    std::memset(&g_ZelvRTSL_FioCtrl, 0, sizeof(g_ZelvRTSL_FioCtrl));
    std::memset(&ZelvRTSL_DmaCtrl, 0, sizeof(ZelvRTSL_DmaCtrl));
}

} // namespace zelvtest
