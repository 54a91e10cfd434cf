/*
 * CP15 system control, data-cache maintenance and barriers of the Cortex-A9.
 * Target: inline assembly. Host: calls into the SoC model's CPU and cache stub.
 */
#ifndef ZELV_CPU_H
#define ZELV_CPU_H

#include "ZelvTypes.h"

#if defined(ZELV_HOST)
extern "C" {
UINT32 ZelvHost_CpuReadSctlr(void);
void   ZelvHost_CpuDcacheOp(int Op, UINT32 Operand);
void   ZelvHost_CpuBarrier(int Kind);
void   ZelvHost_CpuJump(UINT32 Addr) __attribute__((noreturn));
}
#endif

/* Data-cache maintenance operations (CP15 c7). */
enum ZELV_DCACHE_OP_e : UINT8 {
    ZELV_DCACHE_INV_SETWAY = 0,   /* DCISW:   c7, c6, 2  */
    ZELV_DCACHE_INV_MVA    = 1,   /* DCIMVAC: c7, c6, 1  */
    ZELV_DCACHE_CLEAN_MVA  = 2,   /* DCCMVAC: c7, c10, 1 */
    ZELV_DCACHE_FLUSH_MVA  = 3,   /* DCCIMVAC: c7, c14, 1 */
};

enum ZELV_BARRIER_e : UINT8 { ZELV_BARRIER_DSB = 0 };

#if defined(ZELV_HOST)

static inline UINT32 ZelvCpu_ReadSctlr(void) { return ZelvHost_CpuReadSctlr(); }
static inline void   ZelvCpu_DcacheInvalSetWay(UINT32 v) { ZelvHost_CpuDcacheOp(ZELV_DCACHE_INV_SETWAY, v); }
static inline void   ZelvCpu_DcacheInvalMva(UINT32 a) { ZelvHost_CpuDcacheOp(ZELV_DCACHE_INV_MVA, a); }
static inline void   ZelvCpu_DcacheCleanMva(UINT32 a) { ZelvHost_CpuDcacheOp(ZELV_DCACHE_CLEAN_MVA, a); }
static inline void   ZelvCpu_DcacheFlushMva(UINT32 a) { ZelvHost_CpuDcacheOp(ZELV_DCACHE_FLUSH_MVA, a); }
static inline void   ZelvCpu_Dsb(void) { ZelvHost_CpuBarrier(ZELV_BARRIER_DSB); }
/* Hand control to code at an absolute address (the boot ROM at 0). */
static inline void   ZelvCpu_JumpTo(UINT32 a) __attribute__((noreturn));
static inline void   ZelvCpu_JumpTo(UINT32 a) { ZelvHost_CpuJump(a); }

#else

static inline UINT32 ZelvCpu_ReadSctlr(void) { UINT32 v; __asm__ volatile("mrc p15, 0, %0, c1, c0, 0" : "=r"(v)); return v; }
static inline void   ZelvCpu_DcacheInvalSetWay(UINT32 v) { __asm__ volatile("mcr p15, 0, %0, c7, c6, 2" : : "r"(v) : "memory"); }
static inline void   ZelvCpu_DcacheInvalMva(UINT32 a) { __asm__ volatile("mcr p15, 0, %0, c7, c6, 1" : : "r"(a) : "memory"); }
static inline void   ZelvCpu_DcacheCleanMva(UINT32 a) { __asm__ volatile("mcr p15, 0, %0, c7, c10, 1" : : "r"(a) : "memory"); }
static inline void   ZelvCpu_DcacheFlushMva(UINT32 a) { __asm__ volatile("mcr p15, 0, %0, c7, c14, 1" : : "r"(a) : "memory"); }
static inline void   ZelvCpu_Dsb(void) { __asm__ volatile("dsb sy" : : : "memory"); }
static inline void   ZelvCpu_JumpTo(UINT32 a) __attribute__((noreturn));
static inline void   ZelvCpu_JumpTo(UINT32 a) { ((void (*)(void))(uintptr_t)a)(); __builtin_unreachable(); }

#endif

#endif /* ZELV_CPU_H */
