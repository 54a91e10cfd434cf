#include "ZelvRTSL_Cache.h"

#include "ZelvCSL_L2CC.h"
#include "ZelvCpu.h"
#include "ZelvReg.h"
#include "ZelvRTSL_MMU.h"

/* Level-1 data cache geometry: 32-byte lines, 4 ways, 256 sets. */
#define L1_LINE   32u
#define L1_WAYS   4u
#define L1_SETS   256u
/* L2 line operations go in chunks of at most 512 bytes. */
#define L2_CHUNK_MAX 511u
#define PAGE_MASK 0xFFFu

static int CacheEnterCriticalSectionNonOS(UINT32 *pState)
{
    (void)pState;
    return 0;
}

static int CacheExitCriticalSectionNonOs(UINT32 State)
{
    (void)State;
    return 0;
}

ZELV_CACHE_ENTER_CS_f _ZelvRTSL_CacheEnterCriticalSectionCallBack = CacheEnterCriticalSectionNonOS;
ZELV_CACHE_EXIT_CS_f _ZelvRTSL_CacheExitCriticalSectionCallBack = CacheExitCriticalSectionNonOs;

int CACHE_InvalidateLevel2DataCacheAll(void)
{
    UINT32 State = 0;

    if (_ZelvRTSL_CacheEnterCriticalSectionCallBack(&State) != 0)
        return 0;
    ZELV_REG_WR(_pZelvL2CC_Reg->InvalidateByWay, 0xFFFFu);
    while (ZELV_REG_RD(_pZelvL2CC_Reg->InvalidateByWay) != 0) {
    }
    ZELV_REG_WR(_pZelvL2CC_Reg->CacheSync, 1);
    _ZelvRTSL_CacheExitCriticalSectionCallBack(State);
    return 0;
}

void ZelvRTSL_CacheInvalidateEntireDataCache(void)
{
    UINT32 Way, Set;

    if (ZELV_REG_RD(_pZelvL2CC_Reg->Control) != 0)
        CACHE_InvalidateLevel2DataCacheAll();

    for (Way = 0; Way < L1_WAYS; Way++)
        for (Set = 0; Set < L1_SETS; Set++)
            ZelvCpu_DcacheInvalSetWay((Way << 30) | (Set << 5));
    ZelvCpu_Dsb();
}

typedef enum _CACHE_RANGE_OP_e_ : UINT8 {
    CACHE_RANGE_INVALIDATE = 0,
    CACHE_RANGE_CLEAN,
    CACHE_RANGE_FLUSH
} CACHE_RANGE_OP_e;

/* Level-1 operation by address over the lines from First (a line address) to the byte Last. */
static void CacheL1Lines(int Op, UINT32 First, UINT32 Last)
{
    UINT32 Lines = (Last - First) / L1_LINE + 1u;
    UINT32 Addr = First;

    while (Lines-- != 0) {
        if (Op == ZELV_DCACHE_INV_MVA)
            ZelvCpu_DcacheInvalMva(Addr);
        else if (Op == ZELV_DCACHE_CLEAN_MVA)
            ZelvCpu_DcacheCleanMva(Addr);
        else
            ZelvCpu_DcacheFlushMva(Addr);
        Addr += L1_LINE;
    }
}

/*
 * L2 line operations over one piece by physical address, in chunks of at most
 * 512 bytes; the critical section is left and entered again after each chunk.
 */
static void CacheL2Piece(volatile UINT32 *pReg, UINT32 First, UINT32 Last)
{
    UINT32 P = ZelvRTSL_MmuVirtToPhys(First);
    UINT32 E = ZelvRTSL_MmuVirtToPhys(Last);
    UINT32 State = 0;

    if (_ZelvRTSL_CacheEnterCriticalSectionCallBack(&State) != 0)
        return;

    while (P <= E) {
        UINT32 Span = E - P;
        UINT32 ChunkEnd = P + (Span < L2_CHUNK_MAX ? Span : L2_CHUNK_MAX);
        int Wrapped = 0;
        do {
            ZelvReg_Write32(pReg, P);
            P += L1_LINE;
            Wrapped = P < L1_LINE;
        } while (!Wrapped && P <= ChunkEnd);
        _ZelvRTSL_CacheExitCriticalSectionCallBack(State);
        (void)_ZelvRTSL_CacheEnterCriticalSectionCallBack(&State);
        if (Wrapped)
            break;
    }

    ZELV_REG_WR(_pZelvL2CC_Reg->CacheSync, 1);
    _ZelvRTSL_CacheExitCriticalSectionCallBack(State);
}

static void CacheRange(CACHE_RANGE_OP_e Kind, void *pAddr, UINT32 Size)
{
    UINT32 S = (UINT32)(uintptr_t)pAddr;
    UINT32 Last, First, PieceStart, PageEnd;

    if (Size == 0)
        return;

    Last = S + Size - 1u;
    First = S & ~(L1_LINE - 1u);

    if (ZELV_REG_RD(_pZelvL2CC_Reg->Control) == 0) {
        CacheL1Lines(Kind == CACHE_RANGE_INVALIDATE ? ZELV_DCACHE_INV_MVA
                     : Kind == CACHE_RANGE_CLEAN    ? ZELV_DCACHE_CLEAN_MVA
                                                    : ZELV_DCACHE_FLUSH_MVA,
                     First, Last);
        ZelvCpu_Dsb();
        return;
    }

    /* Page by page: one cacheability query and one translation pair per 4 KiB piece. */
    PieceStart = First;
    PageEnd = S | PAGE_MASK;
    for (;;) {
        UINT32 PieceEnd = (Last <= PageEnd) ? Last : PageEnd;
        int Cacheable = ZelvRTSL_MmuIsL2Cacheable(PieceStart) == 0;

        switch (Kind) {
        case CACHE_RANGE_INVALIDATE:
            if (Cacheable)
                CacheL2Piece(&_pZelvL2CC_Reg->InvalidateLinePA, PieceStart, PieceEnd);
            CacheL1Lines(ZELV_DCACHE_INV_MVA, PieceStart, PieceEnd);
            ZelvCpu_Dsb();
            break;
        case CACHE_RANGE_CLEAN:
            CacheL1Lines(ZELV_DCACHE_CLEAN_MVA, PieceStart, PieceEnd);
            ZelvCpu_Dsb();
            if (Cacheable)
                CacheL2Piece(&_pZelvL2CC_Reg->CleanLinePA, PieceStart, PieceEnd);
            break;
        case CACHE_RANGE_FLUSH:
            if (Cacheable) {
                CacheL1Lines(ZELV_DCACHE_CLEAN_MVA, PieceStart, PieceEnd);
                ZelvCpu_Dsb();
                CacheL2Piece(&_pZelvL2CC_Reg->CleanInvLinePA, PieceStart, PieceEnd);
            }
            CacheL1Lines(ZELV_DCACHE_FLUSH_MVA, PieceStart, PieceEnd);
            ZelvCpu_Dsb();
            break;
        }

        if (PieceEnd == Last)
            break;
        PieceStart = PageEnd + 1u;
        PageEnd = PieceStart | PAGE_MASK;
    }
}

void ZelvRTSL_CacheInvalidateDataCacheRange(void *pAddr, UINT32 Size)
{
    CacheRange(CACHE_RANGE_INVALIDATE, pAddr, Size);
}

void ZelvRTSL_CacheCleanDataCacheRange(void *pAddr, UINT32 Size)
{
    CacheRange(CACHE_RANGE_CLEAN, pAddr, Size);
}

void ZelvRTSL_CacheFlushDataCacheRange(void *pAddr, UINT32 Size)
{
    CacheRange(CACHE_RANGE_FLUSH, pAddr, Size);
}
