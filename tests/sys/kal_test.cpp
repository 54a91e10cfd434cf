/*
 * Calls the semaphore stubs with an object and with null, and checks that each call returns 0 and
 * the object's bytes stay as they were.
 */
#include <gtest/gtest.h>

#include "ZelvKAL.h"

#include <cstring>

// An incomplete type is enough here, as the hooks are only handed a null pointer.
struct _reent;
extern "C" void __malloc_lock(struct _reent *);
extern "C" void __malloc_unlock(struct _reent *);

TEST(KalStubs, SemaphoreCallsReturnZeroForAnyArgumentAndTouchNothing)
{
    ZELV_KAL_SEM_t sem;
    std::memset(&sem, 0xA5, sizeof sem);
    ZELV_KAL_SEM_t copy = sem;
    for (UINT32 timeout : {0u, 1u, ZELV_KAL_WAIT_FOREVER}) {
        EXPECT_EQ(ZelvKAL_SemTake(&sem, timeout), 0);
        EXPECT_EQ(ZelvKAL_SemTake(nullptr, timeout), 0);
    }
    EXPECT_EQ(ZelvKAL_SemGive(&sem), 0);
    EXPECT_EQ(ZelvKAL_SemGive(nullptr), 0);
    EXPECT_EQ(std::memcmp(&sem, &copy, sizeof sem), 0);
    // The allocator's lock hooks go through the stubs and return.
    __malloc_lock(nullptr);
    __malloc_unlock(nullptr);
}
