/* Standard CRC-32 (IEEE 802.3, PNG, gzip). */
#ifndef ZELV_UTILITY_H
#define ZELV_UTILITY_H

#include "ZelvTypes.h"

extern const UINT32 _ZelvCrc32Table[256];

/* CRC-32 of Size bytes at pBuf; 0 for an empty buffer. */
UINT32 ZelvUtility_Crc32(const void *pBuf, UINT32 Size);

#endif /* ZELV_UTILITY_H */
