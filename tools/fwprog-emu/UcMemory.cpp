/*
 * Bounds each access to DRAM before it reaches Unicorn; write adds the read-only check and then
 * goes through store, which the host calls directly.
 */
#include "UcMemory.h"

namespace emu {

bool UcMemory::read(uint32_t addr, void *dst, size_t len)
{
    return inDram(addr, len) && uc_mem_read(uc_, addr, dst, len) == UC_ERR_OK;
}

bool UcMemory::readOnly(uint32_t addr, size_t len)
{
    if (len == 0 || !inDram(addr, len))
        return false;
    const uint64_t end = uint64_t(addr) + len;
    // Both ends are exclusive: a write that starts at r.end or stops at r.begin does not overlap.
    for (const ImageMap::Range &r : readOnly_)
        if (addr < r.end && end > r.begin)
            return true;
    return false;
}

bool UcMemory::write(uint32_t addr, const void *src, size_t len)
{
    return !readOnly(addr, len) && store(addr, src, len);
}

bool UcMemory::store(uint32_t addr, const void *src, size_t len)
{
    return inDram(addr, len) && uc_mem_write(uc_, addr, src, len) == UC_ERR_OK;
}

} // namespace emu
