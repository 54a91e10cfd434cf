/* Memory regions of the system software this utility is built with. */
#include "ZelvFwLoader_RegionInfo.h"

const UINT32 Region0RoBase    = 0xA0001000u;   /* load address of the system software */
const UINT32 Region0RoLength  = 0x00508DA8u;
const UINT32 Region0RwBase    = 0xA052F000u;
const UINT32 Region0RwLength  = 0x0006C0CCu;
const UINT32 Region5RoBase    = 0xA0509DC0u;
const UINT32 Region5RoLength  = 0u;
const UINT32 Region5RwBase    = 0xA059B0E0u;
const UINT32 Region5RwLength  = 0u;
const UINT32 LinkerStubBase   = 0xA03FB100u;
const UINT32 LinkerStubLength = 0x78u;
const UINT32 DspBufBase       = 0xA050A000u;
const UINT32 DspBufLength     = 0x24A78u;
