/*
 * Drives page reads, programs and erases through the firmware's NAND driver on the modelled chip,
 * and turns the recorded register accesses into text for comparison. Each page helper starts its
 * operation, waits for the units that take part and only then parses their status. The trace keeps
 * growing during a test, so a caller takes an index first and later asks for the accesses made
 * since.
 */
#include "FlashFixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ZelvRTSL_Cache.h"
#include "ZelvRTSL_DMA.h"
#include "ZelvRTSL_PLL.h"

FlashFixture::FlashFixture() : SocRig(20000000)
{
    // SocRig's constructor has already reset the firmware's globals at this point, so the
    // frequency has to be stored after it, here in the body.
    ZelvClkDomainCtrl.PllOutClkFreq[ZELV_PLL_CORE] = 432000000u;
    soc.trace().setKeep(true);
}

bool FlashFixture::configure()
{
    return run([] {
               ZELV_NAND_DEV_s *pDev = ZelvRTSL_NandGetDev();
               ZelvRTSL_NandSetDevInfo(pDev, &ZelvNAND_DevInfo);
               ZelvRTSL_NandInit(ZelvRTSL_NandGetHost(), pDev);
           }) == sim::RunEnd::None;
}

void FlashFixture::chip(const sim::NandConfig &cfg)
{
    std::string err;
    // ASSERT_TRUE leaves only this function; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(configureChip(cfg, err)) << err;
}

std::vector<std::string> FlashFixture::accesses(size_t from, uint32_t lo, uint32_t hi, bool writesOnly)
{
    std::vector<std::string> out;
    const auto &log = soc.trace().accesses();
    // An index at or past the end of the log gives an empty list, so asking when nothing new was
    // recorded is fine.
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].addr >= lo && log[i].addr < hi && (!writesOnly || log[i].write))
            out.push_back(sim::formatAccess(log[i]));
    return out;
}

// With 64 pages of 2048 bytes to a block, block 2 page 3 is page 131, at address 0x41800.
UINT32 pageAddr(UINT32 block, UINT32 page) { return (block * 64u + page) * 2048u; }

PageResult readPages(UINT32 block, UINT32 page, UINT32 pages, UINT8 *pMain, UINT8 *pSpare, UINT32 Area)
{
    PageResult r;
    ZELV_NAND_HOST_s *pHost = ZelvRTSL_NandGetHost();
    // Areas 0, 2 and 4 move main bytes, areas 1, 3 and 4 spare bytes. Two pages of area 4 give
    // lengths of 4096 and 128; of area 2, 4096 and 0.
    UINT32 MainLen = (Area == 0 || Area == 2 || Area == 4) ? pages * 2048u : 0;
    UINT32 SpareLen = (Area == 1 || Area == 3 || Area == 4) ? pages * 64u : 0;
    // Without spare bytes to deliver, the spare part of the FIO buffer stands in for the caller's
    // pointer, because the ECC parse below needs a spare address for area 2 as well.
    UINT8 *pSpareTarget = SpareLen ? pSpare : (UINT8 *)ZelvRTSL_FioGetNandBuf() + ZELV_FIO_NAND_BUF_SPARE;
    ZelvRTSL_NandRead(pHost, 0, pageAddr(block, page), pMain, pSpareTarget, MainLen, SpareLen, Area);
    ZelvRTSL_FDmaWaitInt();
    ZelvRTSL_FioWaitCmdInt();
    ZelvRTSL_FioWaitDmaInt();
    ZelvRTSL_NandWaitInt();
    // The DMA fills memory behind the data cache, so stale lines are dropped after the waits and
    // before the ECC parse or the caller reads the buffers.
    ZelvRTSL_CacheInvalidateDataCacheRange(pMain, MainLen);
    ZelvRTSL_CacheInvalidateDataCacheRange(pSpareTarget, SpareLen);
    if (Area >= 2)
        r.ecc = ZelvRTSL_FioParseEccRpt(&pHost->Device, pSpareTarget, pages);
    r.fioDma = ZelvRTSL_FioDmaParseStatus();
    r.fdma = ZelvRTSL_FDmaParseStatus();
    return r;
}

PageResult programPages(UINT32 block, UINT32 page, UINT32 pages, UINT8 *pMain, UINT8 *pSpare, UINT32 Area)
{
    PageResult r;
    ZELV_NAND_HOST_s *pHost = ZelvRTSL_NandGetHost();
    UINT32 MainLen = (Area == 0 || Area == 2 || Area == 4) ? pages * 2048u : 0;
    UINT32 SpareLen = (Area == 1 || Area == 3 || Area == 4) ? pages * 64u : 0;
    ZelvRTSL_NandProgram(pHost, 0, pageAddr(block, page), pMain, pSpare, MainLen, SpareLen, Area);
    ZelvRTSL_NandWaitInt();
    ZelvRTSL_FioWaitCmdInt();
    ZelvRTSL_FioWaitDmaInt();
    ZelvRTSL_FDmaWaitInt();
    r.ecc = ZelvRTSL_FioParseEccRpt(&pHost->Device, pSpare, pages);
    r.fioDma = ZelvRTSL_FioDmaParseStatus();
    r.fdma = ZelvRTSL_FDmaParseStatus();
    // Read after the four waits, when the program operation has ended.
    r.status = ZelvRTSL_NandReadStatusResult();
    return r;
}

UINT32 eraseBlock(UINT32 block)
{
    // Page 0 gives the address of the block. No page data moves, so the DMA waits of the other
    // helpers are absent.
    ZelvRTSL_NandErase(ZelvRTSL_NandGetDev(), 0, pageAddr(block, 0));
    ZelvRTSL_NandWaitInt();
    ZelvRTSL_FioWaitCmdInt();
    return ZelvRTSL_NandReadStatusResult();
}

std::string hex32(UINT32 v)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}
// The first field is the write flag. Expected lines go through the same formatter as recorded
// ones, so the two compare as plain strings.
std::string W(UINT32 addr, UINT32 v) { return sim::formatAccess({true, addr, v}); }
std::string R(UINT32 addr, UINT32 v) { return sim::formatAccess({false, addr, v}); }
