/*
 * Block copiers between a word-aligned buffer and one of any alignment: they
 * move Len / 32 blocks of 32 bytes (the low five bits of Len are ignored).
 * The first argument is always the word-aligned side; the name gives the
 * direction, source width first.
 */
#ifndef ZELV_MEMCPY_H
#define ZELV_MEMCPY_H

#include "ZelvTypes.h"

void ZelvMemcpy_32to32(UINT32 *pDst, UINT32 *pSrc, UINT32 Len);
void ZelvMemcpy_16to32(UINT32 *pDst, UINT16 *pSrc, UINT32 Len);
void ZelvMemcpy_8to32(UINT32 *pDst, UINT8 *pSrc, UINT32 Len);
void ZelvMemcpy_32to16(UINT32 *pSrc, UINT16 *pDst, UINT32 Len);
void ZelvMemcpy_32to8(UINT32 *pSrc, UINT8 *pDst, UINT32 Len);

#endif /* ZELV_MEMCPY_H */
