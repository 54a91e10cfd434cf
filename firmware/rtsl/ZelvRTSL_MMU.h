/* Address map: CPU to bus address translation and L2 cacheability. */
#ifndef ZELV_RTSL_MMU_H
#define ZELV_RTSL_MMU_H

#include "ZelvTypes.h"

typedef union _ZELV_MMU_MAP_ATTR_u_ {
    UINT32 Data;
    struct {
        UINT32 DescType:  2;  /* [1:0] */
        UINT32 Buffered:  1;  /* [2] */
        UINT32 Cached:    1;  /* [3] */
        UINT32 ExeNever:  1;  /* [4] */
        UINT32 Domain:    4;  /* [8:5] */
        UINT32 AP:        3;  /* [11:9] */
        UINT32 TEX:       3;  /* [14:12] */
        UINT32 Reserved1: 1;  /* [15] */
        UINT32 Shared:    1;  /* [16] */
        UINT32 NotGlobal: 1;  /* [17] */
        UINT32 Reserved2: 1;  /* [18] */
        UINT32 NonSecure: 1;  /* [19] */
        UINT32 Reserved3: 12; /* [31:20] */
    } Bits;
} ZELV_MMU_MAP_ATTR_u;
static_assert(sizeof(ZELV_MMU_MAP_ATTR_u) == 4, "");

typedef struct _ZELV_MMU_MAP_INFO_s_ {
    UINT32              VirtAddr;
    UINT32              PhysAddr;
    UINT32              Size;
    ZELV_MMU_MAP_ATTR_u Attr;
} ZELV_MMU_MAP_INFO_s;
static_assert(sizeof(ZELV_MMU_MAP_INFO_s) == 16, "");

typedef struct _ZELV_MMU_USER_CTRL_s_ {
    void (*MemMapInit)(void);
    ZELV_MMU_MAP_INFO_s *pMemMapInfo;
    int                  MemMapNumRegion;
    UINT8                HighVectFlag;
} ZELV_MMU_USER_CTRL_s;

/* The user map hook; defined with the programming flow. */
extern ZELV_MMU_USER_CTRL_s ZelvMmuUserCtrl;

UINT32 ZelvRTSL_MmuVirtToPhys(UINT32 VirtAddr);
int ZelvRTSL_MmuIsL2Cacheable(UINT32 VirtAddr);

#endif /* ZELV_RTSL_MMU_H */
