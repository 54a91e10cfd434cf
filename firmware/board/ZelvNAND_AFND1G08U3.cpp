#include "ZelvNAND_AFND1G08U3.h"

static char ZelvNAND_DevName[] = "ATO AFND1G08U3_128MB_PG2K";

ZELV_NAND_DEV_INFO_s ZelvNAND_DevInfo = {
    ZelvNAND_DevName,
    ZELV_NAND_SIZE_1G_BITS,
    2112,   /* PageSize */
    64,     /* SpareSize */
    64,     /* PagesPerBlock */
    1024,   /* BlocksPerPlane */
    1024,   /* BlocksPerZone */
    1,      /* TotalZones */
    1,      /* TotalPlanes */
    2,      /* ColumnCycles */
    2,      /* PageCycles */
    4,      /* IdCycles */
    6,      /* EccBits */
    1,      /* PlaneAddrMask */
    12, 12, 20, 12,     /* tCLS, tALS, tCS, tDS */
    5, 58, 5, 5,        /* tCLH, tALH, tCH, tDH */
    12, 10, 100, 20,    /* tWP, tWH, tWB, tRR */
    15, 15, 100, 70,    /* tRP, tREH, tRB, tCEH */
    20, 10, 60, 0,      /* tREA, tCLR, tWHR, tIR */
    20, 100, 10,        /* tWW, tRHZ, tAR */
};
