#include "SimMemory.h"

#include <cstring>

namespace sim {

static_assert(sizeof(void *) == 4, "the host model runs as a 32-bit program");

bool HostMemory::read(uint32_t addr, void *dst, size_t len)
{
    if (addr == 0 || addr + len < addr)
        return false;
    std::memcpy(dst, reinterpret_cast<const void *>(static_cast<uintptr_t>(addr)), len);
    return true;
}

bool HostMemory::write(uint32_t addr, const void *src, size_t len)
{
    if (addr == 0 || addr + len < addr)
        return false;
    std::memcpy(reinterpret_cast<void *>(static_cast<uintptr_t>(addr)), src, len);
    return true;
}

} // namespace sim
