/*
 * GPIO groups and the pin multiplexer: register blocks and register layer.
 */
#ifndef ZELV_CSL_GPIO_H
#define ZELV_CSL_GPIO_H

#include <stddef.h>

#include "ZelvReg.h"
#include "ZelvTypes.h"

#define ZELV_NUM_GPIO_PIN 114
#define ZELV_GPIO_PIN_PER_GROUP 32

enum ZELV_GPIO_GROUP_e : UINT8 {
    ZELV_GPIO_GROUP0 = 0,
    ZELV_GPIO_GROUP1,
    ZELV_GPIO_GROUP2,
    ZELV_GPIO_GROUP3,
    ZELV_NUM_GPIO_GROUP
};

/* Pin id: (alternate function << 12) | pin number. */
#define ZELV_GPIO_PIN_NUM(id)      ((UINT32)(id) & 0xFFFu)
#define ZELV_GPIO_PIN_ALT_FUNC(id) ((UINT32)(id) >> 12)

enum ZELV_GPIO_PIN_ID_e : UINT16 {
    GPIO_PIN_0 = 0,
    GPIO_PIN_1 = 1,
    GPIO_PIN_2 = 2,
    GPIO_PIN_3 = 3,
    GPIO_PIN_4 = 4,
    GPIO_PIN_5 = 5,
    GPIO_PIN_6 = 6,
    GPIO_PIN_7 = 7,
    GPIO_PIN_8 = 8,
    GPIO_PIN_9 = 9,
    GPIO_PIN_10 = 10,
    GPIO_PIN_11 = 11,
    GPIO_PIN_12 = 12,
    GPIO_PIN_13 = 13,
    GPIO_PIN_14 = 14,
    GPIO_PIN_15 = 15,
    GPIO_PIN_16 = 16,
    GPIO_PIN_17 = 17,
    GPIO_PIN_18 = 18,
    GPIO_PIN_19 = 19,
    GPIO_PIN_20 = 20,
    GPIO_PIN_21 = 21,
    GPIO_PIN_22 = 22,
    GPIO_PIN_23 = 23,
    GPIO_PIN_24 = 24,
    GPIO_PIN_25 = 25,
    GPIO_PIN_26 = 26,
    GPIO_PIN_27 = 27,
    GPIO_PIN_28 = 28,
    GPIO_PIN_29 = 29,
    GPIO_PIN_30 = 30,
    GPIO_PIN_31 = 31,
    GPIO_PIN_32 = 32,
    GPIO_PIN_33 = 33,
    GPIO_PIN_34 = 34,
    GPIO_PIN_35 = 35,
    GPIO_PIN_36 = 36,
    GPIO_PIN_37 = 37,
    GPIO_PIN_38 = 38,
    GPIO_PIN_39 = 39,
    GPIO_PIN_40 = 40,
    GPIO_PIN_41 = 41,
    GPIO_PIN_42 = 42,
    GPIO_PIN_43 = 43,
    GPIO_PIN_44 = 44,
    GPIO_PIN_45 = 45,
    GPIO_PIN_46 = 46,
    GPIO_PIN_47 = 47,
    GPIO_PIN_48 = 48,
    GPIO_PIN_49 = 49,
    GPIO_PIN_50 = 50,
    GPIO_PIN_51 = 51,
    GPIO_PIN_52 = 52,
    GPIO_PIN_53 = 53,
    GPIO_PIN_54 = 54,
    GPIO_PIN_55 = 55,
    GPIO_PIN_56 = 56,
    GPIO_PIN_57 = 57,
    GPIO_PIN_58 = 58,
    GPIO_PIN_59 = 59,
    GPIO_PIN_60 = 60,
    GPIO_PIN_61 = 61,
    GPIO_PIN_62 = 62,
    GPIO_PIN_63 = 63,
    GPIO_PIN_64 = 64,
    GPIO_PIN_65 = 65,
    GPIO_PIN_66 = 66,
    GPIO_PIN_67 = 67,
    GPIO_PIN_68 = 68,
    GPIO_PIN_69 = 69,
    GPIO_PIN_70 = 70,
    GPIO_PIN_71 = 71,
    GPIO_PIN_72 = 72,
    GPIO_PIN_73 = 73,
    GPIO_PIN_74 = 74,
    GPIO_PIN_75 = 75,
    GPIO_PIN_76 = 76,
    GPIO_PIN_77 = 77,
    GPIO_PIN_78 = 78,
    GPIO_PIN_79 = 79,
    GPIO_PIN_80 = 80,
    GPIO_PIN_81 = 81,
    GPIO_PIN_82 = 82,
    GPIO_PIN_83 = 83,
    GPIO_PIN_84 = 84,
    GPIO_PIN_85 = 85,
    GPIO_PIN_86 = 86,
    GPIO_PIN_87 = 87,
    GPIO_PIN_88 = 88,
    GPIO_PIN_89 = 89,
    GPIO_PIN_90 = 90,
    GPIO_PIN_91 = 91,
    GPIO_PIN_92 = 92,
    GPIO_PIN_93 = 93,
    GPIO_PIN_94 = 94,
    GPIO_PIN_95 = 95,
    GPIO_PIN_96 = 96,
    GPIO_PIN_97 = 97,
    GPIO_PIN_98 = 98,
    GPIO_PIN_99 = 99,
    GPIO_PIN_100 = 100,
    GPIO_PIN_101 = 101,
    GPIO_PIN_102 = 102,
    GPIO_PIN_103 = 103,
    GPIO_PIN_104 = 104,
    GPIO_PIN_105 = 105,
    GPIO_PIN_106 = 106,
    GPIO_PIN_107 = 107,
    GPIO_PIN_108 = 108,
    GPIO_PIN_109 = 109,
    GPIO_PIN_110 = 110,
    GPIO_PIN_111 = 111,
    GPIO_PIN_112 = 112,
    GPIO_PIN_113 = 113,
    GPIO_PIN_39_UART0RX = 0x1027,
    GPIO_PIN_40_UART0TX = 0x1028,
    GPIO_PIN_54_NAND_WP = 0x2036,
};
static_assert(sizeof(ZELV_GPIO_PIN_ID_e) == 2, "pin id is 16 bits");

/* One bit per pin of the group: bit b is pin b. */
typedef union _ZELV_GPIO_PIN_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Pins:32;
    } Bits;
} ZELV_GPIO_PIN_REG_u;
ZELV_REG_UNION_CHECK(ZELV_GPIO_PIN_REG_u);

typedef union _ZELV_GPIO_ENABLE_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Enable:1;
        UINT32 Reserved:31;
    } Bits;
} ZELV_GPIO_ENABLE_REG_u;
ZELV_REG_UNION_CHECK(ZELV_GPIO_ENABLE_REG_u);

typedef struct _ZELV_GPIO_REG_s_ {
    ZELV_GPIO_PIN_REG_u    PinLevel;       /* 0x00 Data0..Data31 */
    ZELV_GPIO_PIN_REG_u    PinDirection;   /* 0x04 Direction0..Direction31 (1: output) */
    ZELV_GPIO_PIN_REG_u    IntType;        /* 0x08 */
    ZELV_GPIO_PIN_REG_u    IntDualEdge;    /* 0x0C */
    ZELV_GPIO_PIN_REG_u    IntPolarity;    /* 0x10 */
    ZELV_GPIO_PIN_REG_u    IntEnable;      /* 0x14 */
    ZELV_GPIO_PIN_REG_u    Reserved;       /* 0x18 */
    ZELV_GPIO_PIN_REG_u    IntStatusRaw;   /* 0x1C */
    ZELV_GPIO_PIN_REG_u    IntStatus;      /* 0x20 MaskedIntStatus0..31 */
    ZELV_GPIO_PIN_REG_u    IntClear;       /* 0x24 ClearInt0..31 */
    ZELV_GPIO_PIN_REG_u    PinMask;        /* 0x28 DataMask0..31 */
    ZELV_GPIO_ENABLE_REG_u Enable;         /* 0x2C */
} ZELV_GPIO_REG_s;
static_assert(offsetof(ZELV_GPIO_REG_s, Reserved) == 0x18, "");
static_assert(offsetof(ZELV_GPIO_REG_s, IntStatus) == 0x20, "");
static_assert(offsetof(ZELV_GPIO_REG_s, PinMask) == 0x28, "");
static_assert(sizeof(ZELV_GPIO_REG_s) == 0x30, "");

extern ZELV_GPIO_REG_s *const pZelvGPIO_Reg[ZELV_NUM_GPIO_GROUP];

/* Pin multiplexer: three function bit planes per group. */
typedef struct _ZELV_IOMUX_PIN_CONFIG_REG_s_ {
    ZELV_GPIO_PIN_REG_u RegValLow;   /* plane 0 */
    ZELV_GPIO_PIN_REG_u RegValMid;   /* plane 1 */
    ZELV_GPIO_PIN_REG_u RegValHi;    /* plane 2 */
} ZELV_IOMUX_PIN_CONFIG_REG_s;
static_assert(sizeof(ZELV_IOMUX_PIN_CONFIG_REG_s) == 12, "");

typedef union _ZELV_IOMUX_REG_CTRL_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Enable:1;
        UINT32 Reserved:31;
    } Bits;
} ZELV_IOMUX_REG_CTRL_REG_u;
ZELV_REG_UNION_CHECK(ZELV_IOMUX_REG_CTRL_REG_u);

typedef struct _ZELV_IOMUX_REG_s_ {
    ZELV_IOMUX_PIN_CONFIG_REG_s RegSet[ZELV_NUM_GPIO_GROUP];   /* 0x00 */
    UINT32                      Reserved[48];                  /* 0x30 */
    ZELV_IOMUX_REG_CTRL_REG_u   RegCtrl;                       /* 0xF0 */
} ZELV_IOMUX_REG_s;
static_assert(offsetof(ZELV_IOMUX_REG_s, RegCtrl) == 0xF0, "");
static_assert(sizeof(ZELV_IOMUX_REG_s) == 0xF4, "");

static ZELV_IOMUX_REG_s *const pZelvIOMUX_Reg = (ZELV_IOMUX_REG_s *)0xE8016000u;

int ZelvCSL_GpioSetPinGrpFunc(UINT32 PinGroup, UINT32 *pPinFuncs);
int ZelvCSL_GpioEnableAltFunc(UINT32 PinGroup, UINT32 BitPos, UINT32 AltFunc);

#endif /* ZELV_CSL_GPIO_H */
