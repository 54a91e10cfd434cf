/*
 * Checks bus addresses against a process-wide list of ranges before they are used as host
 * pointers. Reads and writes both go through inRange, and memory is touched after it agrees.
 * Ranges must therefore be registered before a DMA access, and the mutex guards the list across
 * threads.
 */
#include "SimMemory.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace sim {

// Bus addresses are 32 bits wide and are cast to pointers, which needs pointers of the same size.
static_assert(sizeof(void *) == 4, "the host model runs as a 32-bit program");

namespace {

struct Range {
    uint32_t base, size;
    bool writable;
};

struct Registry {
    std::mutex lock;
    std::vector<Range> ranges;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// Whether [addr, addr+len) lies inside one registered range that allows the access.
bool inRange(uint32_t addr, size_t len, bool forWrite)
{
    // Keeps addr + len from wrapping: 0xFFFFFFF0 with length 0x20 is refused, as 0xF is the most
    // that passes.
    if (addr == 0 || len > 0xFFFFFFFFu - addr)
        return false;
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    // Offsets are compared instead of end addresses, which could overflow. For base 0x1000 and
    // size 0x100, address 0x10F0 with length 0x20 fails since 0x10 bytes are left. A span over two
    // adjacent ranges is refused.
    for (const Range &x : r.ranges)
        if (addr >= x.base && addr - x.base <= x.size && len <= x.size - (addr - x.base))
            return x.writable || !forWrite;
    return false;
}

} // namespace

void HostMemory::addRange(uintptr_t base, size_t size, bool writable)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.ranges.push_back({static_cast<uint32_t>(base), static_cast<uint32_t>(size), writable});
}

void HostMemory::removeRange(uintptr_t base)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.ranges.erase(std::remove_if(r.ranges.begin(), r.ranges.end(),
                                  [base](const Range &x) { return x.base == static_cast<uint32_t>(base); }),
                   r.ranges.end());
}

bool HostMemory::known(uint32_t addr, size_t len) { return inRange(addr, len, false); }

bool HostMemory::writable(uint32_t addr, size_t len) { return inRange(addr, len, true); }

bool HostMemory::readOnly(uint32_t addr, size_t len) { return known(addr, len) && !writable(addr, len); }

bool HostMemory::read(uint32_t addr, void *dst, size_t len)
{
    if (!known(addr, len))
        return false;
    std::memcpy(dst, reinterpret_cast<const void *>(static_cast<uintptr_t>(addr)), len);
    return true;
}

bool HostMemory::write(uint32_t addr, const void *src, size_t len)
{
    if (!writable(addr, len))
        return false;
    std::memcpy(reinterpret_cast<void *>(static_cast<uintptr_t>(addr)), src, len);
    return true;
}

} // namespace sim
