// Host memory that the firmware may hand to the SoC model's DMA and to the
// cache operations.
//
// The firmware turns a CPU address into a bus address with its own address
// map, which treats 0xE0000000 to 0xF0100000 as peripheral windows and sends
// 0xEF000000-0xEF020000 to 0xDFFE0000. On the target every buffer lies in
// DRAM, below the windows. In the host build a buffer is wherever the host
// put it, so that every byte the firmware can hand to DMA lies in one of two
// places, both below the windows and checked when the process starts:
//
//  - the program's own image (code, constants, data and bss: the firmware's
//    globals among them), linked at a fixed address;
//  - the DMA arena: one range of address space reserved at start-up below the
//    windows, from which the payload, the stack the firmware runs on and the
//    buffers of the runners, rigs and tests are taken.
//
// Both are registered with sim::HostMemory, which refuses every other bus
// address instead of reading whatever lies there. The image's code and
// constants are registered read-only: the model's DMA reads them, and a
// write there is refused instead of faulting the process. A process whose image or
// arena cannot be placed so stops at start-up with a message.
#ifndef PLATFORM_HOST_HOSTDMA_H
#define PLATFORM_HOST_HOSTDMA_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvhost {

// Where the arena is reserved when that range is free, and how much.
constexpr uint32_t kArenaBase = 0xB0000000u;
constexpr uint32_t kArenaSize = 0x20000000u;   // 512 MiB of address space; pages are taken per block
// Nothing handed to DMA lies at or above this address: well clear of the
// windows and of 0xDFFE0000-0xE0000000, where the map sends one of them.
constexpr uint32_t kDmaLimit = 0xD0000000u;

struct Span {
    uint32_t base, size;
};
// The arena's reservation (reserved on first use, at the latest at start-up).
Span arenaSpan();

// A zero-filled block of size bytes from the arena, aligned to align (a power
// of two up to 4096). It ends as close to the end of its pages as the
// alignment allows, with an inaccessible page before and after it, so that a
// run past either end faults. Registered as DMA memory until dmaFree. Null
// when the arena has no room.
void *dmaAlloc(size_t size, size_t align = 32);
void dmaFree(void *p);

// A block of the arena as a byte buffer, for rigs and tests. The arena being
// full ends the process with a message.
class DmaBuffer {
public:
    explicit DmaBuffer(size_t size, uint8_t fill = 0, size_t align = 32);
    explicit DmaBuffer(const std::vector<uint8_t> &bytes, size_t align = 32);
    ~DmaBuffer();
    DmaBuffer(const DmaBuffer &) = delete;
    DmaBuffer &operator=(const DmaBuffer &) = delete;

    uint8_t *data() const { return p_; }
    size_t size() const { return size_; }
    uint8_t *begin() const { return p_; }
    uint8_t *end() const { return p_ + size_; }
    uint8_t &operator[](size_t i) const { return p_[i]; }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(begin(), end()); }

private:
    uint8_t *p_;
    size_t size_;
};

} // namespace zelvhost

#endif
