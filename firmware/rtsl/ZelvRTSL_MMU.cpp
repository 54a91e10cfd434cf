#include "ZelvRTSL_MMU.h"

#include "ZelvCpu.h"

/* Attributes: section, execute-never, full access. */
#define MMU_ATTR_IO       0x611u
#define MMU_ATTR_IO_SUPER 0x613u

/* The peripheral windows, searched in this order. */
static const ZELV_MMU_MAP_INFO_s MMU_MmioMap[5] = {
    {0xE0000000u, 0xE0000000u, 0x08000000u, {MMU_ATTR_IO}},
    {0xE8000000u, 0xE8000000u, 0x01000000u, {MMU_ATTR_IO}},
    {0xEC000000u, 0xEC000000u, 0x01000000u, {MMU_ATTR_IO}},
    {0xEF000000u, 0xDFFE0000u, 0x00020000u, {MMU_ATTR_IO_SUPER}},
    {0xF0000000u, 0xF0000000u, 0x00100000u, {MMU_ATTR_IO}},
};

#define MMU_NUM_MMIO_MAP (sizeof(MMU_MmioMap) / sizeof(MMU_MmioMap[0]))

/* SCTLR: MMU enable (bit 0) and data cache enable (bit 2). */
#define SCTLR_M 0x1u
#define SCTLR_C 0x4u

/* The upper bound of a window is inclusive here. */
static int MmuTranslate(const ZELV_MMU_MAP_INFO_s *pMap, UINT32 Num, UINT32 VirtAddr, UINT32 *pPhys)
{
    UINT32 i;

    for (i = 0; i < Num; i++) {
        if (pMap[i].VirtAddr <= VirtAddr && VirtAddr <= pMap[i].VirtAddr + pMap[i].Size) {
            *pPhys = VirtAddr - pMap[i].VirtAddr + pMap[i].PhysAddr;
            return 1;
        }
    }
    return 0;
}

UINT32 ZelvRTSL_MmuVirtToPhys(UINT32 VirtAddr)
{
    UINT32 Phys;

    if (MmuTranslate(MMU_MmioMap, MMU_NUM_MMIO_MAP, VirtAddr, &Phys))
        return Phys;
    if (ZelvMmuUserCtrl.pMemMapInfo != NULL && ZelvMmuUserCtrl.MemMapNumRegion != 0 &&
        MmuTranslate(ZelvMmuUserCtrl.pMemMapInfo, (UINT32)ZelvMmuUserCtrl.MemMapNumRegion, VirtAddr, &Phys))
        return Phys;
    return VirtAddr;
}

/* Outer-cacheable: Cached with TEX bit 2 clear, or TEX 5 to 7. */
static int MmuOuterCacheable(UINT32 Attr)
{
    return (Attr & 0x4008u) == 0x0008u || (Attr & 0x7000u) > 0x4000u;
}

/* The upper bound of a window is exclusive here. */
static int MmuFindCacheable(const ZELV_MMU_MAP_INFO_s *pMap, UINT32 Num, UINT32 VirtAddr)
{
    UINT32 i;

    for (i = 0; i < Num; i++)
        if (pMap[i].VirtAddr <= VirtAddr && VirtAddr < pMap[i].VirtAddr + pMap[i].Size &&
            MmuOuterCacheable(pMap[i].Attr.Data))
            return 1;
    return 0;
}

int ZelvRTSL_MmuIsL2Cacheable(UINT32 VirtAddr)
{
    UINT32 Sctlr = ZelvCpu_ReadSctlr();

    if ((Sctlr & (SCTLR_M | SCTLR_C)) != (SCTLR_M | SCTLR_C))
        return -1;
    if (MmuFindCacheable(MMU_MmioMap, MMU_NUM_MMIO_MAP, VirtAddr))
        return 0;
    if (ZelvMmuUserCtrl.pMemMapInfo != NULL && ZelvMmuUserCtrl.MemMapNumRegion != 0 &&
        MmuFindCacheable(ZelvMmuUserCtrl.pMemMapInfo, (UINT32)ZelvMmuUserCtrl.MemMapNumRegion, VirtAddr))
        return 0;
    return -1;
}
