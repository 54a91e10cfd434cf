/*
 * CP15 system registers, VFP control and barriers of the Cortex-A9.
 * Target: inline assembly. Host: calls into the SoC model's CPU and cache stub.
 */
#ifndef ZELV_CPU_H
#define ZELV_CPU_H

#include "ZelvTypes.h"

#if defined(ZELV_HOST)
extern "C" {
UINT32 ZelvHost_CpuReadMpidr(void);
UINT32 ZelvHost_CpuReadSctlr(void);
UINT32 ZelvHost_CpuReadCpacr(void);
void   ZelvHost_CpuWriteCpacr(UINT32 Value);
UINT32 ZelvHost_CpuReadFpexc(void);
void   ZelvHost_CpuWriteFpexc(UINT32 Value);
UINT32 ZelvHost_CpuReadFpscr(void);
void   ZelvHost_CpuWriteFpscr(UINT32 Value);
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

enum ZELV_BARRIER_e : UINT8 { ZELV_BARRIER_DSB = 0, ZELV_BARRIER_ISB = 1 };

#if defined(ZELV_HOST)

static inline UINT32 ZelvCpu_ReadMpidr(void) { return ZelvHost_CpuReadMpidr(); }
static inline UINT32 ZelvCpu_ReadSctlr(void) { return ZelvHost_CpuReadSctlr(); }
static inline UINT32 ZelvCpu_ReadCpacr(void) { return ZelvHost_CpuReadCpacr(); }
static inline void   ZelvCpu_WriteCpacr(UINT32 v) { ZelvHost_CpuWriteCpacr(v); }
static inline UINT32 ZelvCpu_ReadFpexc(void) { return ZelvHost_CpuReadFpexc(); }
static inline void   ZelvCpu_WriteFpexc(UINT32 v) { ZelvHost_CpuWriteFpexc(v); }
static inline UINT32 ZelvCpu_ReadFpscr(void) { return ZelvHost_CpuReadFpscr(); }
static inline void   ZelvCpu_WriteFpscr(UINT32 v) { ZelvHost_CpuWriteFpscr(v); }
static inline void   ZelvCpu_DcacheInvalSetWay(UINT32 v) { ZelvHost_CpuDcacheOp(ZELV_DCACHE_INV_SETWAY, v); }
static inline void   ZelvCpu_DcacheInvalMva(UINT32 a) { ZelvHost_CpuDcacheOp(ZELV_DCACHE_INV_MVA, a); }
static inline void   ZelvCpu_DcacheCleanMva(UINT32 a) { ZelvHost_CpuDcacheOp(ZELV_DCACHE_CLEAN_MVA, a); }
static inline void   ZelvCpu_DcacheFlushMva(UINT32 a) { ZelvHost_CpuDcacheOp(ZELV_DCACHE_FLUSH_MVA, a); }
static inline void   ZelvCpu_Dsb(void) { ZelvHost_CpuBarrier(ZELV_BARRIER_DSB); }
static inline void   ZelvCpu_Isb(void) { ZelvHost_CpuBarrier(ZELV_BARRIER_ISB); }
/* Hand control to code at an absolute address (the boot ROM at 0). */
static inline void   ZelvCpu_JumpTo(UINT32 a) __attribute__((noreturn));
static inline void   ZelvCpu_JumpTo(UINT32 a) { ZelvHost_CpuJump(a); }

#else

static inline UINT32 ZelvCpu_ReadMpidr(void) { UINT32 v; __asm__ volatile("mrc p15, 0, %0, c0, c0, 5" : "=r"(v)); return v; }
static inline UINT32 ZelvCpu_ReadSctlr(void) { UINT32 v; __asm__ volatile("mrc p15, 0, %0, c1, c0, 0" : "=r"(v)); return v; }
static inline UINT32 ZelvCpu_ReadCpacr(void) { UINT32 v; __asm__ volatile("mrc p15, 0, %0, c1, c0, 2" : "=r"(v)); return v; }
static inline void   ZelvCpu_WriteCpacr(UINT32 v) { __asm__ volatile("mcr p15, 0, %0, c1, c0, 2" : : "r"(v) : "memory"); }
static inline UINT32 ZelvCpu_ReadFpexc(void) { UINT32 v; __asm__ volatile("vmrs %0, fpexc" : "=r"(v)); return v; }
static inline void   ZelvCpu_WriteFpexc(UINT32 v) { __asm__ volatile("vmsr fpexc, %0" : : "r"(v) : "memory"); }
static inline UINT32 ZelvCpu_ReadFpscr(void) { UINT32 v; __asm__ volatile("vmrs %0, fpscr" : "=r"(v)); return v; }
static inline void   ZelvCpu_WriteFpscr(UINT32 v) { __asm__ volatile("vmsr fpscr, %0" : : "r"(v) : "memory"); }
static inline void   ZelvCpu_DcacheInvalSetWay(UINT32 v) { __asm__ volatile("mcr p15, 0, %0, c7, c6, 2" : : "r"(v) : "memory"); }
static inline void   ZelvCpu_DcacheInvalMva(UINT32 a) { __asm__ volatile("mcr p15, 0, %0, c7, c6, 1" : : "r"(a) : "memory"); }
static inline void   ZelvCpu_DcacheCleanMva(UINT32 a) { __asm__ volatile("mcr p15, 0, %0, c7, c10, 1" : : "r"(a) : "memory"); }
static inline void   ZelvCpu_DcacheFlushMva(UINT32 a) { __asm__ volatile("mcr p15, 0, %0, c7, c14, 1" : : "r"(a) : "memory"); }
static inline void   ZelvCpu_Dsb(void) { __asm__ volatile("dsb sy" : : : "memory"); }
static inline void   ZelvCpu_Isb(void) { __asm__ volatile("isb" : : : "memory"); }
static inline void   ZelvCpu_JumpTo(UINT32 a) __attribute__((noreturn));
static inline void   ZelvCpu_JumpTo(UINT32 a) { ((void (*)(void))(uintptr_t)a)(); __builtin_unreachable(); }

#endif

#endif /* ZELV_CPU_H */
