/*
 * Partition plans: where every firmware partition (ids 0-9, packed from block
 * 0) and every media partition (ids 10-14, planned from the top of the device
 * down, below the blocks kept for the bad-block table) lives. Written once by
 * ZelvNonOS_NandInit, constant afterwards.
 */
#ifndef ZELV_NONOS_NAND_PART_H
#define ZELV_NONOS_NAND_PART_H

#include "ZelvTypes.h"
#include "ZelvRTSL_NAND.h"

typedef enum _ZELV_MEDIA_PARTITION_LAYOUT_e_ : UINT8 {
    MP_Storage0 = 0,
    MP_Storage1,
    MP_IndexForVideoRecording,
    MP_UserSetting,
    MP_CalibrationData,
    MP_MAX
} ZELV_MEDIA_PARTITION_LAYOUT_e;

typedef struct _ZELV_NAND_FW_PART_s_ {
    UINT32 StartBlk[ZELV_NUM_FW_ONLY_PARTITION];
    UINT32 NumBlks[ZELV_NUM_FW_ONLY_PARTITION];
} ZELV_NAND_FW_PART_s;

typedef struct _ZELV_NAND_NFTL_PART_s_ {
    UINT32 StartBlk[MP_MAX];
    UINT32 NumBlks[MP_MAX];
    UINT32 RsvBlk[MP_MAX];
    UINT32 NumZones[MP_MAX];
    UINT32 NumTrlBlks[MP_MAX];
} ZELV_NAND_NFTL_PART_s;

static_assert(sizeof(ZELV_NAND_FW_PART_s) == 80, "firmware plan is 80 bytes");
static_assert(offsetof(ZELV_NAND_FW_PART_s, NumBlks) == 40, "");
static_assert(sizeof(ZELV_NAND_NFTL_PART_s) == 100, "media plan is 100 bytes");
static_assert(offsetof(ZELV_NAND_NFTL_PART_s, NumBlks) == 20, "");
static_assert(offsetof(ZELV_NAND_NFTL_PART_s, RsvBlk) == 40, "");
static_assert(offsetof(ZELV_NAND_NFTL_PART_s, NumZones) == 60, "");
static_assert(offsetof(ZELV_NAND_NFTL_PART_s, NumTrlBlks) == 80, "");

extern ZELV_NAND_FW_PART_s   ZelvNAND_FwPartInfo;
extern ZELV_NAND_NFTL_PART_s ZelvNAND_NftlPartInfo;

void ZelvRTSL_NandCalFWPartInfo(ZELV_NAND_DEV_s *pDev);
void ZelvRTSL_NandGetRsvBlks(int NumBlk, int ZoneT, int RsvPerZone, int MinRsv, int *pZones, int *pRsvPerZone);

/* Media planner and its block walks. */
void NandCalNftlPart(ZELV_NAND_DEV_s *pDev);
int  NandGetBbtRsvBlks(int EndBlk);
void NandCheckBlockAlloc(UINT32 StartBlk, int *NumBlks);

#endif /* ZELV_NONOS_NAND_PART_H */
