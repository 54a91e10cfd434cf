/*
 * Run-time hooks of the kernel-less build: the kernel-abstraction semaphore
 * stubs and the lock hooks that the standard library's allocator calls
 * around its heap work. Nothing in the system allocates, so in a run the
 * lock hooks are never called.
 */
#include "ZelvKAL.h"

struct _reent;

extern "C" {
void __malloc_lock(struct _reent *_r);
void __malloc_unlock(struct _reent *_r);
}

/* Never created or initialised: only its address is used. */
static ZELV_KAL_SEM_t _ZelvAllocSemaphore;

extern "C" __attribute__((weak)) int ZelvKAL_SemTake(ZELV_KAL_SEM_t *pSem, UINT32 Timeout)
{
    (void)pSem;
    (void)Timeout;
    return 0;
}

extern "C" __attribute__((weak)) int ZelvKAL_SemGive(ZELV_KAL_SEM_t *pSem)
{
    (void)pSem;
    return 0;
}

extern "C" void __malloc_lock(struct _reent *_r)
{
    (void)_r;
    (void)ZelvKAL_SemTake(&_ZelvAllocSemaphore, ZELV_KAL_WAIT_FOREVER);
}

extern "C" void __malloc_unlock(struct _reent *_r)
{
    (void)_r;
    (void)ZelvKAL_SemGive(&_ZelvAllocSemaphore);
}
