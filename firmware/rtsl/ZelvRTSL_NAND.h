/*
 * NAND service layer: the device-table entry format, the one device/host
 * object, device configuration and the command sequences.
 */
#ifndef ZELV_RTSL_NAND_H
#define ZELV_RTSL_NAND_H

#include "ZelvTypes.h"

/* Main-area bytes of one page: the only size the device configuration accepts. */
#define ZELV_NAND_MAIN_SIZE 2048u

/* Device size codes of a table entry. */
typedef enum _ZELV_NAND_SIZE_e_ : UINT8 {
    ZELV_NAND_SIZE_64M_BITS = 0,
    ZELV_NAND_SIZE_128M_BITS,
    ZELV_NAND_SIZE_256M_BITS,
    ZELV_NAND_SIZE_512M_BITS,
    ZELV_NAND_SIZE_1G_BITS,
    ZELV_NAND_SIZE_2G_BITS,
    ZELV_NAND_SIZE_4G_BITS,
    ZELV_NAND_SIZE_8G_BITS
} ZELV_NAND_SIZE_e;

/* One NAND part: geometry, ID form, ECC strength and bus timings in ns. */
typedef struct _ZELV_NAND_DEV_INFO_s_ {
    char            *pDevName;
    ZELV_NAND_SIZE_e ChipSize;
    UINT16           PageSize;        /* main plus spare bytes */
    UINT16           SpareSize;
    UINT16           PagesPerBlock;
    UINT16           BlocksPerPlane;
    UINT16           BlocksPerZone;
    UINT8            TotalZones;
    UINT8            TotalPlanes;
    UINT8            ColumnCycles;
    UINT8            PageCycles;
    UINT8            IdCycles;        /* 5 selects the 5-byte read-ID form */
    UINT8            EccBits;         /* BCH strength, bits per 512-byte sector */
    UINT32           PlaneAddrMask;
    UINT8 tCLS, tALS, tCS, tDS;
    UINT8 tCLH, tALH, tCH, tDH;
    UINT8 tWP, tWH, tWB, tRR;
    UINT8 tRP, tREH, tRB, tCEH;
    UINT8 tREA, tCLR, tWHR, tIR;
    UINT8 tWW, tRHZ, tAR;
} ZELV_NAND_DEV_INFO_s;

static_assert(sizeof(ZELV_NAND_SIZE_e) == 1, "size code is one byte");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, ChipSize) == 4, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, PageSize) == 6, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, SpareSize) == 8, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, PagesPerBlock) == 10, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, BlocksPerPlane) == 12, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, BlocksPerZone) == 14, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, TotalZones) == 16, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, IdCycles) == 20, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, EccBits) == 21, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, PlaneAddrMask) == 24, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, tCLS) == 28, "");
static_assert(offsetof(ZELV_NAND_DEV_INFO_s, tAR) == 50, "23 timings, tCLS first and tAR last");
static_assert(sizeof(ZELV_NAND_DEV_INFO_s) == 52, "");

/* Geometry as every NAND caller reads it. */
typedef struct _ZELV_NAND_DEV_LOGIC_INFO_s_ {
    UINT16 Cap;
    UINT16 PlaneMap;
    UINT16 Intlve;
    UINT16 MainSize;
    UINT16 SpareSize;
    UINT16 PageSize;
    UINT16 SectorSize;
    UINT16 PagesPerBlock;
    UINT16 SectorsPerPage;
    UINT16 SectorsPerBlock;
    UINT16 BlocksPerPlane;
    UINT16 TotalBlocks;
    UINT16 TotalPlanes;
    UINT16 TotalZones;
} ZELV_NAND_DEV_LOGIC_INFO_s;
static_assert(sizeof(ZELV_NAND_DEV_LOGIC_INFO_s) == 28, "fourteen UINT16");

/* Figures of a flash translation layer; not used in this system. */
typedef struct _ZELV_NAND_DEV_PART_INFO_s_ {
    INT32 StartBlock;
    INT32 StartTrlTbl;
    INT32 TrlBlocks;
    INT32 PagesPerTchunk;
    INT32 PartStartBlk;
    INT32 FtlBlocks;
    INT32 TotalZones;
    INT32 TotalBlocks;
    INT32 PBlksPerZone;
    INT32 LBlksPerZone;
    INT32 RBlksPerZone;
} ZELV_NAND_DEV_PART_INFO_s;
static_assert(sizeof(ZELV_NAND_DEV_PART_INFO_s) == 44, "eleven INT32");

/* The words written to Timing0 to Timing5. */
typedef struct _ZELV_NAND_TIMING_s_ {
    UINT32 Tim0, Tim1, Tim2, Tim3, Tim4, Tim5;
} ZELV_NAND_TIMING_s;

typedef struct _ZELV_NAND_DEV_s_ {
    ZELV_NAND_DEV_INFO_s      *pNandInfo;   /* NULL until configuration */
    UINT32                     Ctrl;        /* default control word */
    UINT32                     ID;          /* last ID register value */
    char                       Name[128];
    UINT8                      Present;
    int                        Format[2];
    UINT32                     Status;
    alignas(8) UINT64          DsmDWAddr64;
    ZELV_NAND_DEV_LOGIC_INFO_s DevLogicInfo;
    ZELV_NAND_DEV_PART_INFO_s  DevPartInfo[5];
    ZELV_NAND_TIMING_s         Timing;
} ZELV_NAND_DEV_s;

static_assert(offsetof(ZELV_NAND_DEV_s, Ctrl) == 4, "");
static_assert(offsetof(ZELV_NAND_DEV_s, ID) == 8, "");
static_assert(offsetof(ZELV_NAND_DEV_s, Name) == 12, "");
static_assert(offsetof(ZELV_NAND_DEV_s, Present) == 140, "");
static_assert(offsetof(ZELV_NAND_DEV_s, Format) == 144, "");
static_assert(offsetof(ZELV_NAND_DEV_s, Status) == 152, "");
static_assert(offsetof(ZELV_NAND_DEV_s, DsmDWAddr64) == 160, "");
static_assert(offsetof(ZELV_NAND_DEV_s, DevLogicInfo) == 168, "");
static_assert(offsetof(ZELV_NAND_DEV_s, DevPartInfo) == 196, "");
static_assert(offsetof(ZELV_NAND_DEV_s, Timing) == 416, "");
static_assert(sizeof(ZELV_NAND_DEV_s) == 440, "");

/* The host object; its device is its first member, so both share one address. */
typedef struct _ZELV_NAND_HOST_s_ {
    ZELV_NAND_DEV_s Device;
    UINT32          LastCmd;
    UINT8          *pDWriteMain;
    UINT8          *pDWriteSpare;
} ZELV_NAND_HOST_s;
static_assert(offsetof(ZELV_NAND_HOST_s, Device) == 0, "host and device share one address");

/* Configuration */
ZELV_NAND_HOST_s *ZelvRTSL_NandGetHost(void);
ZELV_NAND_DEV_s *ZelvRTSL_NandGetDev(void);
int ZelvRTSL_NandSetDevInfo(ZELV_NAND_DEV_s *pDev, const ZELV_NAND_DEV_INFO_s *pNandDevInfo);
void ZelvRTSL_NandDBDevConfig(ZELV_NAND_DEV_s *pDev, const ZELV_NAND_DEV_INFO_s *pNandDB);
void ZelvRTSL_NandSetTiming(ZELV_NAND_DEV_s *pDev);
int ZelvRTSL_NandInit(ZELV_NAND_HOST_s *pHost, ZELV_NAND_DEV_s *pDev);

/* Commands */
void ZelvRTSL_NandWaitInt(void);
void ZelvRTSL_NandReset(void);
void ZelvRTSL_NandReadIDCmd(ZELV_NAND_DEV_s *pDev);
void ZelvRTSL_NandReadIDResult(ZELV_NAND_DEV_s *pDev);
UINT32 ZelvRTSL_NandReadStatusResult(void);
void ZelvRTSL_NandErase(ZELV_NAND_DEV_s *pDev, UINT32 AddrHi, UINT32 Addr);
void ZelvRTSL_NandRead(ZELV_NAND_HOST_s *pHost, UINT32 AddrHi, UINT32 Addr, UINT8 *pMain, UINT8 *pSpare,
                       UINT32 MainLen, UINT32 SpareLen, UINT32 Area);
void ZelvRTSL_NandProgram(ZELV_NAND_HOST_s *pHost, UINT32 AddrHi, UINT32 Addr, UINT8 *pMain, UINT8 *pSpare,
                          UINT32 MainLen, UINT32 SpareLen, UINT32 Area);

#endif /* ZELV_RTSL_NAND_H */
