/*
 * The system calls the standard library's formatted output drags in with its
 * allocator. Nothing in the system allocates; should anything try, the heap
 * is refused instead of growing from `end` into the host exchange area at
 * 0x013C0000. The other calls come from the library's no-OS stubs.
 */
#include <errno.h>
#include <stddef.h>

extern "C" void *_sbrk(ptrdiff_t Increment)
{
    (void)Increment;
    errno = ENOMEM;
    return (void *)-1;
}
