#include "ZelvMemcpy.h"

/*
 * Each copier moves Len / 32 blocks. The word-aligned side of a block goes as
 * eight words in one go; the other side by halfwords, words or bytes, little
 * endian: word k is halfwords 2k (bits 0-15) and 2k+1, or bytes 4k (bits 0-7)
 * to 4k+3.
 */

typedef struct _ZELV_BLOCK32_s_ {
    UINT32 w[8];
} ZELV_BLOCK32_s;

/* Eight words between a block and the word-aligned side: one LDM and one STM. */
static inline void Copy8(void *pDst, const void *pSrc)
{
#if defined(ZELV_TARGET)
    __asm__ volatile("ldm %1, {r3-r10}\n\tstm %0, {r3-r10}"
                     :
                     : "r"(pDst), "r"(pSrc)
                     : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "memory");
#else
    *(ZELV_BLOCK32_s *)pDst = *(const ZELV_BLOCK32_s *)pSrc;
#endif
}

void ZelvMemcpy_32to32(UINT32 *pDst, UINT32 *pSrc, UINT32 Len)
{
    UINT32 n = Len >> 5;

    while (n--) {
        Copy8(pDst, pSrc);
        pSrc += 8;
        pDst += 8;
    }
}

void ZelvMemcpy_16to32(UINT32 *pDst, UINT16 *pSrc, UINT32 Len)
{
    UINT32 n = Len >> 5;

    while (n--) {
        ZELV_BLOCK32_s b;
        for (int k = 0; k < 8; k++)
            b.w[k] = (UINT32)pSrc[2 * k] | ((UINT32)pSrc[2 * k + 1] << 16);
        Copy8(pDst, &b);
        pSrc += 16;
        pDst += 8;
    }
}

void ZelvMemcpy_8to32(UINT32 *pDst, UINT8 *pSrc, UINT32 Len)
{
    UINT32 n = Len >> 5;

    while (n--) {
        ZELV_BLOCK32_s b;
        for (int k = 0; k < 8; k++)
            b.w[k] = (UINT32)pSrc[4 * k] | ((UINT32)pSrc[4 * k + 1] << 8) |
                     ((UINT32)pSrc[4 * k + 2] << 16) | ((UINT32)pSrc[4 * k + 3] << 24);
        Copy8(pDst, &b);
        pSrc += 32;
        pDst += 8;
    }
}

void ZelvMemcpy_32to16(UINT32 *pSrc, UINT16 *pDst, UINT32 Len)
{
    UINT32 n = Len >> 5;

    while (n--) {
        ZELV_BLOCK32_s b;
        Copy8(&b, pSrc);
        for (int k = 0; k < 8; k++) {
            pDst[2 * k] = (UINT16)b.w[k];
            pDst[2 * k + 1] = (UINT16)(b.w[k] >> 16);
        }
        pSrc += 8;
        pDst += 16;
    }
}

void ZelvMemcpy_32to8(UINT32 *pSrc, UINT8 *pDst, UINT32 Len)
{
    UINT32 n = Len >> 5;

    while (n--) {
        ZELV_BLOCK32_s b;
        Copy8(&b, pSrc);
        for (int k = 0; k < 8; k++) {
            pDst[4 * k] = (UINT8)b.w[k];
            pDst[4 * k + 1] = (UINT8)(b.w[k] >> 8);
            pDst[4 * k + 2] = (UINT8)(b.w[k] >> 16);
            pDst[4 * k + 3] = (UINT8)(b.w[k] >> 24);
        }
        pSrc += 8;
        pDst += 32;
    }
}
