/*
 * The one register accessor pair. Every register access of the firmware goes
 * through ZelvReg_Read32/ZelvReg_Write32 on a member of a register block, so a
 * field change is always a read-modify-write of the whole 32-bit word.
 *
 * Target: a volatile 32-bit load or store at the register's address.
 * Host:   a bus read or write of the same SoC address into the SoC model, in
 *         program order (register block pointers hold the SoC addresses and
 *         are never dereferenced on the host).
 */
#ifndef ZELV_REG_H
#define ZELV_REG_H

#include "ZelvTypes.h"

#if defined(ZELV_HOST)
extern "C" UINT32 ZelvHost_BusRead32(UINT32 Addr);
extern "C" void ZelvHost_BusWrite32(UINT32 Addr, UINT32 Value);
extern "C" void ZelvHost_Halt(const char *pFile, int Line) __attribute__((noreturn));
#endif

static inline UINT32 ZelvReg_Read32(const volatile void *pReg)
{
#if defined(ZELV_HOST)
    return ZelvHost_BusRead32((UINT32)(uintptr_t)pReg);
#else
    return *(const volatile UINT32 *)pReg;
#endif
}

static inline void ZelvReg_Write32(volatile void *pReg, UINT32 Value)
{
#if defined(ZELV_HOST)
    ZelvHost_BusWrite32((UINT32)(uintptr_t)pReg, Value);
#else
    *(volatile UINT32 *)pReg = Value;
#endif
}

/* Read and write a register union member of a block: ZELV_REG_RD(pBlk->Ctrl). */
#define ZELV_REG_RD(reg)       ZelvReg_Read32(&(reg))
#define ZELV_REG_WR(reg, val)  ZelvReg_Write32(&(reg), (UINT32)(val))

/*
 * A programming error stops the system here for good. On the host the model
 * ends the run with the place, so a test fails instead of hanging.
 */
#if defined(ZELV_HOST)
#define ZELV_HALT() ZelvHost_Halt(__FILE__, __LINE__)
#else
#define ZELV_HALT() do { for (;;) { } } while (0)
#endif

/* Register union layout check: one 32-bit word. */
#define ZELV_REG_UNION_CHECK(t) static_assert(sizeof(t) == 4, #t " is one 32-bit register")

#endif /* ZELV_REG_H */
