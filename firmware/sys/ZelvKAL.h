/*
 * Kernel abstraction of the kernel-less build: the semaphore type and the
 * semaphore calls, which are stubs here (one thread on one core).
 */
#ifndef ZELV_KAL_H
#define ZELV_KAL_H

#include "ZelvTypes.h"

/* The kernel's 32-byte semaphore control block; opaque to this system. */
typedef struct _ZELV_KAL_SEM_s_ {
    UINT32 Opaque[8];
} ZELV_KAL_SEM_t;

static_assert(sizeof(ZELV_KAL_SEM_t) == 32, "a semaphore control block is 32 bytes");

#define ZELV_KAL_WAIT_FOREVER 0xFFFFFFFFu

extern "C" {
/* Weak: a kernel build's strong definitions take their place. */
int ZelvKAL_SemTake(ZELV_KAL_SEM_t *pSem, UINT32 Timeout);
int ZelvKAL_SemGive(ZELV_KAL_SEM_t *pSem);
}

#endif /* ZELV_KAL_H */
