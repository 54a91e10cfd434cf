/*
 * Integer types and the types every subsystem shares: partition ids, area
 * codes, bad-block classes, the image header and the result record.
 */
#ifndef ZELV_TYPES_H
#define ZELV_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef uint8_t  UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int8_t   INT8;
typedef int16_t  INT16;
typedef int32_t  INT32;
typedef int64_t  INT64;

#ifndef NULL
#define NULL 0
#endif

static_assert(sizeof(void *) == 4, "the firmware is built for a 32-bit address space");
static_assert(sizeof(int) == 4, "int is 32 bits");

/* Partition ids: 0-9 firmware partitions, 10-14 media partitions. */
typedef enum _ZELV_FW_PARTITION_ID_e_ : UINT8 {
    ZELV_PARTITION_BOOTSTRAP = 0,
    ZELV_PARTITION_TABLE,
    ZELV_PARTITION_BOOTLOADER,
    ZELV_PARTITION_SD_FIRMWARE_UPDATE,
    ZELV_PARTITION_SYS_SOFTWARE,
    ZELV_PARTITION_DSP_uCODE,
    ZELV_PARTITION_SYS_ROM_DATA,
    ZELV_PARTITION_LINUX_KERNEL,
    ZELV_PARTITION_LINUX_ROOT_FS,
    ZELV_PARTITION_LINUX_HIBERNATION_IMAGE,
    ZELV_PARTITION_STORAGE0,
    ZELV_PARTITION_STORAGE1,
    ZELV_PARTITION_VIDEO_REC_INDEX,
    ZELV_PARTITION_USER_SETTING,
    ZELV_PARTITION_CALIBRATION_DATA,
    ZELV_NUM_FW_PARTITION
} ZELV_FW_PARTITION_ID_e;

#define ZELV_NUM_FW_ONLY_PARTITION 10   /* ids 0-9 */
#define ZELV_NUM_NFTL_PARTITION    5    /* ids 10-14 */

/* Area codes of every page read and program. */
#define NAND_AREA_MAIN_RAW       0
#define NAND_AREA_SPARE_RAW      1
#define NAND_AREA_MAIN_ECC       2
#define NAND_AREA_SPARE_ECC      3
#define NAND_AREA_MAIN_SPARE_ECC 4

/* Bad-block classes. */
#define NAND_BLOCK_GOOD        0
#define NAND_BLOCK_INITIAL_BAD 1
#define NAND_BLOCK_LATE_BAD    2

/* Programming and erasing skip a block whose class has the factory-bad bit;
 * a late-developed bad block is erased and used again. */
static inline bool NandBlockIsSkipped(int Class)
{
    return (Class & NAND_BLOCK_INITIAL_BAD) != 0;
}

/* Image header in front of every embedded image (256 bytes). */
#define ZELV_IMG_MAGIC 0xA324EB90u
typedef struct _ZELV_IMG_HEADER_ {
    UINT32 Crc32;
    UINT32 VerNum;
    UINT32 VerDate;
    UINT32 ImgLen;
    UINT32 MemAddr;
    UINT32 Flag;
    UINT32 Magic;
    UINT32 Reserved[57];
} ZELV_IMG_HEADER;

static_assert(sizeof(ZELV_IMG_HEADER) == 256, "image header is 256 bytes");
static_assert(offsetof(ZELV_IMG_HEADER, Crc32) == 0, "");
static_assert(offsetof(ZELV_IMG_HEADER, VerNum) == 4, "");
static_assert(offsetof(ZELV_IMG_HEADER, VerDate) == 8, "");
static_assert(offsetof(ZELV_IMG_HEADER, ImgLen) == 12, "");
static_assert(offsetof(ZELV_IMG_HEADER, MemAddr) == 16, "");
static_assert(offsetof(ZELV_IMG_HEADER, Flag) == 20, "");
static_assert(offsetof(ZELV_IMG_HEADER, Magic) == 24, "");
static_assert(offsetof(ZELV_IMG_HEADER, Reserved) == 28, "");

/* Result record left for the host at 0x013C0000 (68 bytes). */
#define ZELV_FWPROG_RESULT_MAGIC 0xB0329AC3u
typedef struct _ZELV_FWPROG_RESULT_s_ {
    UINT32 Magic;
    UINT32 BadBlockInfo;
    UINT32 Flag[ZELV_NUM_FW_PARTITION];
} ZELV_FWPROG_RESULT_s;

static_assert(sizeof(ZELV_FWPROG_RESULT_s) == 68, "result record is 68 bytes");
static_assert(offsetof(ZELV_FWPROG_RESULT_s, Magic) == 0, "");
static_assert(offsetof(ZELV_FWPROG_RESULT_s, BadBlockInfo) == 4, "");
static_assert(offsetof(ZELV_FWPROG_RESULT_s, Flag) == 8, "");

#endif /* ZELV_TYPES_H */
