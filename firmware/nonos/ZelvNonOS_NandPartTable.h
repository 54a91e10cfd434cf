/*
 * Partition table (4096 bytes) and meta record (2048 bytes), both in the first
 * good block of the partition-table partition: the table in pages 0 and 1,
 * the meta record in page 2. Little-endian, every field at a fixed offset.
 */
#ifndef ZELV_NONOS_NAND_PART_TABLE_H
#define ZELV_NONOS_NAND_PART_TABLE_H

#include "ZelvTypes.h"

#define ZELV_NAND_PTB_MAGIC   0x8732DFE6u
#define ZELV_NAND_META_MAGIC  0x33219FBDu

#define ZELV_NAND_PTB_SIZE    4096
#define ZELV_NAND_META_SIZE   2048
#define ZELV_NAND_META_CRC_LEN 948   /* bytes 0-947 are covered by the meta CRC-32 */

#define ZELV_NAND_PTB_NOT_WRITTEN (-3)   /* result of a table write that did not take */

/* One table entry: the header words of the image programmed into the partition. */
typedef struct _ZELV_NAND_PART_s_ {
    UINT32 Crc32;
    UINT32 VerNum;
    UINT32 VerDate;
    UINT32 ImgLen;
    UINT32 MemAddr;
    UINT32 Flag;
    UINT32 Magic;
} ZELV_NAND_PART_s;

typedef struct _ZELV_NET_DEV_s_ {
    UINT8  Mac[6];
    UINT8  Rsv[2];
    UINT32 IP;
    UINT32 Mask;
    UINT32 Gateway;
} ZELV_NET_DEV_s;

typedef struct _ZELV_NAND_PARAM_s_ {
    char   SN[32];
    UINT8  UsbDlMode;
    UINT8  AutoBoot;
    UINT8  Rsv[2];
    char   CmdLine[1024];
    UINT32 SplashID;
    ZELV_NET_DEV_s Wifi[2];
    UINT32 Magic;
} ZELV_NAND_PARAM_s;

typedef struct _ZELV_NAND_PART_TABLE_s_ {
    ZELV_NAND_PART_s  Part[ZELV_NUM_FW_PARTITION];
    ZELV_NAND_PARAM_s Param;
    UINT8             Rsv[2568];
} ZELV_NAND_PART_TABLE_s;

/* Memory regions of the system software, for its loader. */
typedef struct _ZELV_PLOAD_PARTITION_s_ {
    UINT32 RegionRoStart[6];
    UINT32 RegionRwStart[6];
    UINT32 RegionRoSize[6];
    UINT32 RegionRwSize[6];
    UINT32 LinkerStubStart;
    UINT32 LinkerStubSize;
    UINT32 DspBufStart;
    UINT32 DspBufSize;
} ZELV_PLOAD_PARTITION_s;

typedef struct _ZELV_NAND_META_PART_s_ {
    UINT32 StartBlk;
    UINT32 NumBlks;
    char   Name[32];
} ZELV_NAND_META_PART_s;

typedef struct _ZELV_NAND_PART_META_s_ {
    ZELV_NAND_META_PART_s  PartInfo[ZELV_NUM_FW_PARTITION];
    UINT32                 Magic;
    UINT32                 PartDev[ZELV_NUM_FW_PARTITION];
    UINT8                  ModelName[128];
    ZELV_PLOAD_PARTITION_s PloadInfo;
    UINT32                 Crc32;
    int                    FwProgStatus[10];
    UINT8                  FwProgMagic[4];
    UINT8                  Rsv[1096];
} ZELV_NAND_PART_META_s;

static_assert(sizeof(ZELV_NAND_PART_s) == 28, "table entry is 28 bytes");
static_assert(offsetof(ZELV_NAND_PART_s, Magic) == 24, "");
static_assert(sizeof(ZELV_NET_DEV_s) == 20, "network entry is 20 bytes");
static_assert(offsetof(ZELV_NET_DEV_s, IP) == 8, "");
static_assert(offsetof(ZELV_NET_DEV_s, Gateway) == 16, "");
static_assert(sizeof(ZELV_NAND_PARAM_s) == 1108, "parameter block is 1108 bytes");
static_assert(offsetof(ZELV_NAND_PARAM_s, UsbDlMode) == 32, "");
static_assert(offsetof(ZELV_NAND_PARAM_s, AutoBoot) == 33, "");
static_assert(offsetof(ZELV_NAND_PARAM_s, CmdLine) == 36, "");
static_assert(offsetof(ZELV_NAND_PARAM_s, SplashID) == 1060, "");
static_assert(offsetof(ZELV_NAND_PARAM_s, Wifi) == 1064, "");
static_assert(offsetof(ZELV_NAND_PARAM_s, Magic) == 1104, "");
static_assert(sizeof(ZELV_NAND_PART_TABLE_s) == ZELV_NAND_PTB_SIZE, "partition table is 4096 bytes");
static_assert(offsetof(ZELV_NAND_PART_TABLE_s, Param) == 420, "");
static_assert(offsetof(ZELV_NAND_PART_TABLE_s, Rsv) == 1528, "");
static_assert(sizeof(ZELV_PLOAD_PARTITION_s) == 112, "region block is 112 bytes");
static_assert(offsetof(ZELV_PLOAD_PARTITION_s, RegionRwStart) == 24, "");
static_assert(offsetof(ZELV_PLOAD_PARTITION_s, RegionRoSize) == 48, "");
static_assert(offsetof(ZELV_PLOAD_PARTITION_s, RegionRwSize) == 72, "");
static_assert(offsetof(ZELV_PLOAD_PARTITION_s, LinkerStubStart) == 96, "");
static_assert(offsetof(ZELV_PLOAD_PARTITION_s, DspBufSize) == 108, "");
static_assert(sizeof(ZELV_NAND_META_PART_s) == 40, "meta entry is 40 bytes");
static_assert(sizeof(ZELV_NAND_PART_META_s) == ZELV_NAND_META_SIZE, "meta record is 2048 bytes");
static_assert(offsetof(ZELV_NAND_PART_META_s, Magic) == 600, "");
static_assert(offsetof(ZELV_NAND_PART_META_s, PartDev) == 604, "");
static_assert(offsetof(ZELV_NAND_PART_META_s, ModelName) == 664, "");
static_assert(offsetof(ZELV_NAND_PART_META_s, PloadInfo) == 792, "");
static_assert(offsetof(ZELV_NAND_PART_META_s, Crc32) == 904, "");
static_assert(offsetof(ZELV_NAND_PART_META_s, FwProgStatus) == 908, "");
static_assert(offsetof(ZELV_NAND_PART_META_s, FwProgMagic) == 948, "");
static_assert(offsetof(ZELV_NAND_PART_META_s, Rsv) == 952, "");

int  ZelvNonOS_NandGetPartTable(ZELV_NAND_PART_TABLE_s *pTable);
int  ZelvNonOS_NandSetPartTable(ZELV_NAND_PART_TABLE_s *pTable);
int  ZelvNonOS_NandGetMeta(ZELV_NAND_PART_META_s *pMeta);
int  ZelvNonOS_NandSetMeta(void);
void ZelvNonOS_NandGetDevParam(ZELV_NAND_PART_TABLE_s *pTable);

#endif /* ZELV_NONOS_NAND_PART_TABLE_H */
