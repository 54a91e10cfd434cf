/*
 * Data-cache maintenance over the level-1 data cache and the L2 cache
 * controller, by range and whole.
 */
#ifndef ZELV_RTSL_CACHE_H
#define ZELV_RTSL_CACHE_H

#include "ZelvTypes.h"

typedef int (*ZELV_CACHE_ENTER_CS_f)(UINT32 *pState);
typedef int (*ZELV_CACHE_EXIT_CS_f)(UINT32 State);

/* Critical-section hooks around L2 work; 0 from enter means entered. */
extern ZELV_CACHE_ENTER_CS_f _ZelvRTSL_CacheEnterCriticalSectionCallBack;
extern ZELV_CACHE_EXIT_CS_f _ZelvRTSL_CacheExitCriticalSectionCallBack;

void ZelvRTSL_CacheInvalidateEntireDataCache(void);
int CACHE_InvalidateLevel2DataCacheAll(void);
void ZelvRTSL_CacheInvalidateDataCacheRange(void *pAddr, UINT32 Size);
void ZelvRTSL_CacheCleanDataCacheRange(void *pAddr, UINT32 Size);
void ZelvRTSL_CacheFlushDataCacheRange(void *pAddr, UINT32 Size);

#endif /* ZELV_RTSL_CACHE_H */
