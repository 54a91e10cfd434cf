/*
 * NAND bring-up and partition planning.
 *
 * The firmware partitions are packed upward from block 0 in id order; the
 * media partitions are planned from the top of the device downward, below the
 * blocks kept for the two bad-block table copies; Storage0 takes what is left
 * in between.
 */
#include "ZelvNonOS_NandPart.h"

#include <string.h>

#include "ZelvReg.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"
#include "ZelvNonOS_UART.h"
#include "ZelvRTSL_FIO.h"
#include "ZelvRTSL_GPIO.h"
#include "ZelvRTSL_NAND.h"

/* Partition sizes in bytes by partition id (board data). */
extern const int ZelvFW_PartitionSize[ZELV_NUM_FW_PARTITION];

ZELV_NAND_FW_PART_s   ZelvNAND_FwPartInfo;
ZELV_NAND_NFTL_PART_s ZelvNAND_NftlPartInfo;

#define NAND_ZONE_BLOCKS      1000   /* blocks per zone */
#define NAND_RSV_PER_ZONE     24     /* reserved blocks per full zone */
#define NAND_BBT_KEPT_BLOCKS  2      /* good blocks kept at the top for the table copies */

/* Blocks of a partition of Size bytes, a partial block counting whole. */
static int NandSizeToBlocks(int Size, int BlockSize)
{
    if (BlockSize <= 0)
        return 0;
    return Size / BlockSize + ((Size % BlockSize) ? 1 : 0);
}

void ZelvRTSL_NandGetRsvBlks(int NumBlk, int ZoneT, int RsvPerZone, int MinRsv, int *pZones, int *pRsvPerZone)
{
    int Zones = 0;
    int Rsv = 0;

    if (NumBlk > 0 && ZoneT > 0) {
        int Sum = 0;
        int BlksPerZone;
        while (Sum < NumBlk) {
            Sum += ZoneT;
            Zones++;
        }
        BlksPerZone = NumBlk / Zones;
        Rsv = (RsvPerZone * BlksPerZone) / ZoneT + (((RsvPerZone * BlksPerZone) % ZoneT) ? 1 : 0);
    }
    if (Rsv < MinRsv)
        Rsv = MinRsv;

    *pZones = Zones;
    *pRsvPerZone = Rsv;
}

void ZelvRTSL_NandCalFWPartInfo(ZELV_NAND_DEV_s *pDev)
{
    const ZELV_NAND_DEV_INFO_s *pInfo = pDev->pNandInfo;
    int BlockSize = ((int)pInfo->PageSize - (int)pInfo->SpareSize) * (int)pInfo->PagesPerBlock;
    UINT32 StartBlk = 0;
    int i;

    for (i = 0; i < ZELV_NUM_FW_ONLY_PARTITION; i++) {
        int n = NandSizeToBlocks(ZelvFW_PartitionSize[i], BlockSize);
        ZelvNAND_FwPartInfo.NumBlks[i] = (UINT32)n;
        ZelvNAND_FwPartInfo.StartBlk[i] = (n != 0) ? StartBlk : 0;
        StartBlk += (UINT32)n;
    }
}

int NandGetBbtRsvBlks(int EndBlk)
{
    int BbtBlks = NAND_BBT_KEPT_BLOCKS;
    int i = 0;

    while (i < BbtBlks) {
        int Block = EndBlk - 1 - i;
        if (Block < 0) {
            /* Fewer good blocks than copies: the whole device is kept. */
            return i;
        }
        if (ZelvNonOS_NandBbtIsBadBlock((UINT32)Block) != NAND_BLOCK_GOOD)
            BbtBlks++;
        i++;
    }
    return BbtBlks;
}

void NandCheckBlockAlloc(UINT32 StartBlk, int *NumBlks)
{
    int Top = (int)StartBlk;
    int i;

    for (i = 0; i < *NumBlks; i++) {
        if (Top - i < 0)
            break;     /* the walk stops at block 0 */
        if (ZelvNonOS_NandBbtIsBadBlock((UINT32)(Top - i)) == NAND_BLOCK_INITIAL_BAD)
            (*NumBlks)++;
    }
}

typedef struct _NAND_MEDIA_PLAN_STEP_s_ {
    UINT8       Index;        /* entry of the media plan */
    UINT8       PartId;       /* partition id of its size */
    UINT8       MinRsv;
    UINT8       NumTrlBlks;
    const char *pNeedMsg;
} NAND_MEDIA_PLAN_STEP_s;

static const NAND_MEDIA_PLAN_STEP_s NandMediaPlan[4] = {
    { MP_CalibrationData,        ZELV_PARTITION_CALIBRATION_DATA, 5,  0,  "Need %d blocks (%d bytes) for CAL partition." },
    { MP_UserSetting,            ZELV_PARTITION_USER_SETTING,     5,  0,  "Need %d blocks (%d bytes) for PRF partition." },
    { MP_IndexForVideoRecording, ZELV_PARTITION_VIDEO_REC_INDEX,  24, 16, "Need %d blocks (%d bytes) for IDX partition." },
    { MP_Storage1,               ZELV_PARTITION_STORAGE1,         24, 16, "Need %d blocks (%d bytes) for STG2 partition." },
};

void NandCalNftlPart(ZELV_NAND_DEV_s *pDev)
{
    int TotalBlocks = (int)pDev->DevLogicInfo.TotalBlocks;
    int MPStartBlk = 0;
    int EndBlk;
    int BlockSize;
    int NumBlks, Zones, Rsv;
    int i;

    for (i = 0; i < ZELV_NUM_FW_ONLY_PARTITION; i++)
        MPStartBlk += (int)ZelvNAND_FwPartInfo.NumBlks[i];

    EndBlk = TotalBlocks - NandGetBbtRsvBlks(TotalBlocks);
    memset(&ZelvNAND_NftlPartInfo, 0, sizeof(ZelvNAND_NftlPartInfo));

    if (EndBlk <= MPStartBlk) {
        ZelvNonOS_UartPrintf("Exceed %d blocks. No space for media partition!", MPStartBlk - EndBlk);
        return;
    }

    BlockSize = (int)pDev->DevLogicInfo.MainSize * (int)pDev->DevLogicInfo.PagesPerBlock;

    for (i = 0; i < 4; i++) {
        const NAND_MEDIA_PLAN_STEP_s *pStep = &NandMediaPlan[i];
        int n = NandSizeToBlocks(ZelvFW_PartitionSize[pStep->PartId], BlockSize);

        NumBlks = 0;
        if (n > 0) {
            ZelvRTSL_NandGetRsvBlks(n, NAND_ZONE_BLOCKS, NAND_RSV_PER_ZONE, pStep->MinRsv, &Zones, &Rsv);
            ZelvNAND_NftlPartInfo.RsvBlk[pStep->Index] = (UINT32)Rsv;
            ZelvNAND_NftlPartInfo.NumZones[pStep->Index] = (UINT32)Zones;
            ZelvNAND_NftlPartInfo.NumTrlBlks[pStep->Index] = pStep->NumTrlBlks;
            NumBlks = Rsv * Zones + n;
            NandCheckBlockAlloc((UINT32)(EndBlk - 1), &NumBlks);
            ZelvNAND_NftlPartInfo.NumBlks[pStep->Index] = (UINT32)NumBlks;
        }

        EndBlk -= NumBlks;
        ZelvNAND_NftlPartInfo.StartBlk[pStep->Index] = (UINT32)EndBlk;

        if (EndBlk < MPStartBlk) {
            ZelvNonOS_UartPrintf(pStep->pNeedMsg, MPStartBlk - EndBlk, (MPStartBlk - EndBlk) * BlockSize);
            ZelvNonOS_UartPrintf("Warning: This partition overlaps the next partition.");
            return;
        }
    }

    /* Storage0: what is left between the firmware area and the last planned partition. */
    NumBlks = EndBlk - MPStartBlk;
    Zones = 0;
    Rsv = 0;
    if (NumBlks > 0)
        ZelvRTSL_NandGetRsvBlks(NumBlks, NAND_ZONE_BLOCKS, NAND_RSV_PER_ZONE, 24, &Zones, &Rsv);
    if (Zones > 0 && (EndBlk % Zones) != 0)
        NumBlks = EndBlk - (EndBlk % Zones) - MPStartBlk;
    if (Rsv * Zones < NumBlks) {
        ZelvNAND_NftlPartInfo.RsvBlk[MP_Storage0] = (UINT32)Rsv;
        ZelvNAND_NftlPartInfo.NumZones[MP_Storage0] = (UINT32)Zones;
        ZelvNAND_NftlPartInfo.StartBlk[MP_Storage0] = (UINT32)MPStartBlk;
        ZelvNAND_NftlPartInfo.NumBlks[MP_Storage0] = (UINT32)NumBlks;
        ZelvNAND_NftlPartInfo.NumTrlBlks[MP_Storage0] = 16;
    }
}

int ZelvNonOS_NandInit(const ZELV_NAND_DEV_INFO_s *pNandDevInfo)
{
    ZELV_NAND_HOST_s *pHost = ZelvRTSL_NandGetHost();
    ZELV_NAND_DEV_s *pDev;

    if (pHost == NULL)
        ZELV_HALT();
    pDev = &pHost->Device;

    ZelvRTSL_NandReset();
    ZelvRTSL_NandWaitInt();
    ZelvRTSL_FioWaitCmdInt();

    ZelvNonOS_NandReadID(pDev);

    if (ZelvRTSL_NandSetDevInfo(pDev, pNandDevInfo) < 0)
        return -1;

    (void)ZelvRTSL_GpioConfigAltFunc(GPIO_PIN_54_NAND_WP);

    if (ZelvRTSL_NandInit(pHost, pDev) < 0)
        return -1;

    if (pDev->pNandInfo->IdCycles == 5)
        ZelvNonOS_NandReadID(pDev);

    (void)ZelvNonOS_NandBbtExist();

    ZelvRTSL_NandCalFWPartInfo(pDev);
    NandCalNftlPart(pDev);

    return 0;
}
