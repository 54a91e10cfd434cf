#include "HostDma.h"

#include "SimMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace zelvhost {

namespace {

constexpr uint32_t kPage = 4096;
constexpr uint32_t kMinArena = 0x04000000u;   // 64 MiB: below this the arena is not worth having
constexpr uint32_t kLowest = 0x01000000u;     // the fall-back search stays above the first 16 MiB
constexpr uint32_t kStep = 0x01000000u;

[[noreturn]] __attribute__((format(printf, 1, 2))) void die(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::fprintf(stderr, "host DMA memory: ");
    std::vfprintf(stderr, fmt, ap);
    std::fprintf(stderr, "\n");
    va_end(ap);
    std::abort();
}

// No range for the arena: the program cannot run. This happens before its
// main, so the line names the program itself, and the status is the one
// every host program gives to running out of memory.
[[noreturn]] void noArena(bool outOfMemory)
{
    std::fprintf(stderr, "%s: %s: no free range of %u bytes below 0x%08X for the DMA arena\n",
                 program_invocation_short_name, outOfMemory ? "out of memory" : "host DMA memory", kMinArena, kDmaLimit);
    std::_Exit(3);
}

// The program's loaded segments: below kDmaLimit, or the process stops here.
// Each is DMA memory (the firmware's globals are among them); the DMA may
// write only the writable ones, less the part that the loader makes
// read-only once it has relocated it. The loader protects whole pages: from
// the page that holds the part's start up to the page that holds its end,
// that page excluded (both ends rounded down), so the same bytes are
// registered read-only here.
int registerSegment(struct dl_phdr_info *info, size_t, void *)
{
    const uint64_t pageSize = uint64_t(sysconf(_SC_PAGESIZE));
    uint64_t relroStart = 0, relroEnd = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_GNU_RELRO) {
            const uint64_t start = uint64_t(info->dlpi_addr) + ph.p_vaddr;
            relroStart = start & ~(pageSize - 1);
            relroEnd = (start + ph.p_memsz) & ~(pageSize - 1);
        }
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || ph.p_memsz == 0)
            continue;
        uint64_t start = uint64_t(info->dlpi_addr) + ph.p_vaddr;
        uint64_t end = start + ph.p_memsz;
        if (end > kDmaLimit)
            die("the program's segment at 0x%08X-0x%08X reaches 0x%08X or above, where nothing handed to DMA may lie",
                uint32_t(start), uint32_t(end - 1), kDmaLimit);
        if (!(ph.p_flags & PF_W)) {
            sim::HostMemory::addRange(uintptr_t(start), size_t(end - start), false);
            continue;
        }
        // Below, inside and above the read-only part (each piece when it is not empty).
        const uint64_t roStart = std::clamp(relroStart, start, end), roEnd = std::clamp(relroEnd, roStart, end);
        if (roStart > start)
            sim::HostMemory::addRange(uintptr_t(start), size_t(roStart - start));
        if (roEnd > roStart)
            sim::HostMemory::addRange(uintptr_t(roStart), size_t(roEnd - roStart), false);
        if (end > roEnd)
            sim::HostMemory::addRange(uintptr_t(roEnd), size_t(end - roEnd));
    }
    return 1;   // the first object is the program itself; the libraries hold nothing of the firmware's
}

// outOfMemory: set when the system refused the range for want of memory.
bool tryReserve(uint32_t base, uint32_t size, bool &outOfMemory)
{
    void *p = mmap(reinterpret_cast<void *>(uintptr_t(base)), size, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) {
        outOfMemory = outOfMemory || errno == ENOMEM;
        return false;
    }
    if (p != reinterpret_cast<void *>(uintptr_t(base))) {   // a kernel that took the address as a hint
        munmap(p, size);
        return false;
    }
    return true;
}

class Arena {
public:
    Arena()
    {
        dl_iterate_phdr(registerSegment, nullptr);
        // The preferred range, else the highest free 16 MiB-aligned range
        // below the limit, else smaller ones.
        bool outOfMemory = false;
        for (uint32_t size = kArenaSize; size >= kMinArena && !span_.size; size /= 2) {
            if (tryReserve(kArenaBase, size, outOfMemory)) {
                span_ = {kArenaBase, size};
                break;
            }
            for (uint32_t b = kDmaLimit - size; b >= kLowest && !span_.size; b -= kStep)
                if (tryReserve(b, size, outOfMemory))
                    span_ = {b, size};
        }
        if (!span_.size)
            noArena(outOfMemory);
    }

    Span span() const { return span_; }

    void *alloc(size_t size, size_t align)
    {
        if (align == 0 || (align & (align - 1)) || align > kPage || size > span_.size)
            return nullptr;
        const uint32_t rounded = uint32_t((size + align - 1) & ~(align - 1));
        const uint32_t dataPages = rounded ? (rounded + kPage - 1) / kPage : 1;
        const uint32_t need = dataPages + 2;   // a guard page on either side
        std::lock_guard<std::mutex> g(lock_);
        uint32_t at = 0;   // first page of a gap
        for (const auto &b : blocks_) {
            if (b.first - at >= need)
                break;
            at = b.first + b.second;
        }
        if (span_.size / kPage - at < need)
            return nullptr;
        uint8_t *data = page(at + 1);
        if (mmap(data, size_t(dataPages) * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) != data)
            return nullptr;
        blocks_.emplace(at, need);
        uint8_t *p = data + size_t(dataPages) * kPage - rounded;
        sim::HostMemory::addRange(uintptr_t(p), size);
        return p;
    }

    void free(void *ptr)
    {
        if (!ptr)
            return;
        std::lock_guard<std::mutex> g(lock_);
        uint32_t off = uint32_t(reinterpret_cast<uintptr_t>(ptr) - span_.base) / kPage;
        auto it = blocks_.upper_bound(off);
        if (it == blocks_.begin() || reinterpret_cast<uintptr_t>(ptr) - span_.base >= span_.size)
            die("%p was not taken from the arena", ptr);
        --it;
        sim::HostMemory::removeRange(reinterpret_cast<uintptr_t>(ptr));
        // Fresh inaccessible pages in place of the block's: nothing of it stays reachable.
        mmap(page(it->first + 1), size_t(it->second - 2) * kPage, PROT_NONE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
        blocks_.erase(it);
    }

private:
    uint8_t *page(uint32_t i) const { return reinterpret_cast<uint8_t *>(uintptr_t(span_.base) + uintptr_t(i) * kPage); }

    Span span_{0, 0};
    std::mutex lock_;
    std::map<uint32_t, uint32_t> blocks_;   // first page (its leading guard) -> pages, guards included
};

Arena &arena()
{
    static Arena a;
    return a;
}

// The arena is reserved before anything else of the program runs, so that no
// later mapping of the host can take its range.
__attribute__((constructor(101))) void reserveAtStart() { (void)arena(); }

} // namespace

Span arenaSpan() { return arena().span(); }

void *dmaAlloc(size_t size, size_t align) { return arena().alloc(size, align); }

void dmaFree(void *p) { arena().free(p); }

DmaBuffer::DmaBuffer(size_t size, uint8_t fill, size_t align)
    : p_(static_cast<uint8_t *>(dmaAlloc(size, align))), size_(size)
{
    if (!p_)
        die("no room for %zu bytes in the arena", size);
    if (fill)
        std::memset(p_, fill, size);
}

DmaBuffer::DmaBuffer(const std::vector<uint8_t> &bytes, size_t align) : DmaBuffer(bytes.size(), 0, align)
{
    if (!bytes.empty())
        std::memcpy(p_, bytes.data(), bytes.size());
}

DmaBuffer::~DmaBuffer() { dmaFree(p_); }

} // namespace zelvhost
