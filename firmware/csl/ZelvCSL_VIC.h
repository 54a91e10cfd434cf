/*
 * Interrupt controller: three banks of 32 interrupts, register block and
 * register layer.
 */
#ifndef ZELV_CSL_VIC_H
#define ZELV_CSL_VIC_H

#include <stddef.h>

#include "ZelvReg.h"
#include "ZelvTypes.h"

#define ZELV_NUM_VIC_INTERRUPT 96
#define ZELV_NUM_VIC_BANK      3
#define ZELV_VIC_INT_PER_BANK  32

/* Interrupt ids: bank = id / 32, bit = id % 32. */
enum ZELV_VIC_INT_ID_e : UINT8 {
    ZELV_VIC_INT_ID10_GPIO0 = 10,
    ZELV_VIC_INT_ID11_GPIO1 = 11,
    ZELV_VIC_INT_ID29_GPIO3 = 29,
    ZELV_VIC_INT_ID30_GPIO2 = 30,
};
static_assert(sizeof(ZELV_VIC_INT_ID_e) == 1, "interrupt id is 8 bits");

enum ZELV_VIC_INT_CONFIG_e : UINT8 {
    ZELV_VIC_INT_HIGH_LEVEL_TRIGGER = 0,
    ZELV_VIC_INT_LOW_LEVEL_TRIGGER,
    ZELV_VIC_INT_RISING_EDGE_TRIGGER,
    ZELV_VIC_INT_FALLING_EDGE_TRIGGER,
    ZELV_VIC_INT_BOTH_EDGE_TRIGGER,
};
static_assert(sizeof(ZELV_VIC_INT_CONFIG_e) == 1, "trigger kind is 8 bits");

/* A whole word of the bank. */
typedef union _ZELV_VIC_WORD_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Value:32;
    } Bits;
} ZELV_VIC_WORD_REG_u;
ZELV_REG_UNION_CHECK(ZELV_VIC_WORD_REG_u);

/* Number-addressed register: the interrupt's number within the bank acts on it. */
typedef union _ZELV_VIC_INT_NUM_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 IntNum:5;       /* IntEnInt, IntSenseInt, ... */
        UINT32 Reserved:27;
    } Bits;
} ZELV_VIC_INT_NUM_REG_u;
ZELV_REG_UNION_CHECK(ZELV_VIC_INT_NUM_REG_u);

typedef union _ZELV_VIC_REPRIORITIZE_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 IntRePrioitize:1;
        UINT32 Reserved:31;
    } Bits;
} ZELV_VIC_REPRIORITIZE_REG_u;
ZELV_REG_UNION_CHECK(ZELV_VIC_REPRIORITIZE_REG_u);

/* Six 5-bit priority fields per word; bits 31-30 hold none. */
typedef union _ZELV_VIC_PRIORITY_REG_u_ {
    UINT32 Data;
    struct {
        UINT32 Priority0:5;
        UINT32 Priority1:5;
        UINT32 Priority2:5;
        UINT32 Priority3:5;
        UINT32 Priority4:5;
        UINT32 Priority5:5;
        UINT32 Reserved:2;
    } Bits;
} ZELV_VIC_PRIORITY_REG_u;
ZELV_REG_UNION_CHECK(ZELV_VIC_PRIORITY_REG_u);

typedef struct _ZELV_VIC_REG_s_ {
    ZELV_VIC_WORD_REG_u         VicIrqStatus;          /* 0x00 */
    ZELV_VIC_WORD_REG_u         VicFiqStatus;          /* 0x04 */
    ZELV_VIC_WORD_REG_u         VicRawIntr;            /* 0x08 */
    ZELV_VIC_WORD_REG_u         VicIntSelect;          /* 0x0C */
    ZELV_VIC_WORD_REG_u         VicIntEnable;          /* 0x10 */
    ZELV_VIC_WORD_REG_u         VicIntEnClear;         /* 0x14 */
    ZELV_VIC_WORD_REG_u         VicSoftInt;            /* 0x18 */
    ZELV_VIC_WORD_REG_u         VicSoftIntClear;       /* 0x1C */
    ZELV_VIC_WORD_REG_u         VicProtection;         /* 0x20 */
    ZELV_VIC_WORD_REG_u         VicSense;              /* 0x24 */
    ZELV_VIC_WORD_REG_u         VicBothEdge;           /* 0x28 */
    ZELV_VIC_WORD_REG_u         VicEvent;              /* 0x2C */
    ZELV_VIC_WORD_REG_u         VicIntPtr0Reg;         /* 0x30 */
    ZELV_VIC_WORD_REG_u         Reserved;              /* 0x34 */
    ZELV_VIC_WORD_REG_u         VicEdgeClear;          /* 0x38 */
    ZELV_VIC_INT_NUM_REG_u      VicIntSelectInt;       /* 0x3C */
    ZELV_VIC_INT_NUM_REG_u      VicIntSelectClrInt;    /* 0x40 */
    ZELV_VIC_INT_NUM_REG_u      VicIntEnINT;           /* 0x44 */
    ZELV_VIC_INT_NUM_REG_u      VicIntEnClrINT;        /* 0x48 */
    ZELV_VIC_INT_NUM_REG_u      VicSoftIntInt;         /* 0x4C */
    ZELV_VIC_INT_NUM_REG_u      VicSoftIntClrInt;      /* 0x50 */
    ZELV_VIC_INT_NUM_REG_u      VicIntSenseInt;        /* 0x54 */
    ZELV_VIC_INT_NUM_REG_u      VicIntSenseClrInt;     /* 0x58 */
    ZELV_VIC_INT_NUM_REG_u      VicIntBothEdgeInt;     /* 0x5C */
    ZELV_VIC_INT_NUM_REG_u      VicIntBothEdgeClrInt;  /* 0x60 */
    ZELV_VIC_INT_NUM_REG_u      VicIntEvtInt;          /* 0x64 */
    ZELV_VIC_INT_NUM_REG_u      VicIntEvtClrInt;       /* 0x68 */
    ZELV_VIC_WORD_REG_u         VicIntPending;         /* 0x6C */
    ZELV_VIC_REPRIORITIZE_REG_u VicIntRePrioritizeEn;  /* 0x70 */
    ZELV_VIC_PRIORITY_REG_u     VicIntPriority[6];     /* 0x74 */
    ZELV_VIC_WORD_REG_u         VicDelayEn;            /* 0x8C */
    ZELV_VIC_WORD_REG_u         VicIntDelay;           /* 0x90 */
} ZELV_VIC_REG_s;
static_assert(offsetof(ZELV_VIC_REG_s, VicIntEnINT) == 0x44, "");
static_assert(offsetof(ZELV_VIC_REG_s, VicIntSenseInt) == 0x54, "");
static_assert(offsetof(ZELV_VIC_REG_s, VicIntEvtClrInt) == 0x68, "");
static_assert(offsetof(ZELV_VIC_REG_s, VicIntRePrioritizeEn) == 0x70, "");
static_assert(offsetof(ZELV_VIC_REG_s, VicIntPriority) == 0x74, "");
static_assert(offsetof(ZELV_VIC_REG_s, VicDelayEn) == 0x8C, "");
static_assert(sizeof(ZELV_VIC_REG_s) == 0x94, "");

extern ZELV_VIC_REG_s *const _pZelvVIC_Reg[ZELV_NUM_VIC_BANK];

int ZelvCSL_VicIntSetPriority(ZELV_VIC_INT_ID_e IntID, UINT32 Priority);
int ZelvCSL_VicIntConfig(ZELV_VIC_INT_ID_e IntID, ZELV_VIC_INT_CONFIG_e IntConfig);

#endif /* ZELV_CSL_VIC_H */
