// Memory as the SoC's DMA masters see it. In the host build a bus address is a
// host pointer (the firmware runs as a 32-bit program); in the emulator it is
// emulated DRAM.
#ifndef SIM_SIMMEMORY_H
#define SIM_SIMMEMORY_H

#include <cstddef>
#include <cstdint>

namespace sim {

class Memory {
public:
    virtual ~Memory() = default;
    // false when [addr, addr+len) is not memory
    virtual bool read(uint32_t addr, void *dst, size_t len) = 0;
    virtual bool write(uint32_t addr, const void *src, size_t len) = 0;
    bool read32(uint32_t addr, uint32_t *v) { return read(addr, v, 4); }
    bool write32(uint32_t addr, uint32_t v) { return write(addr, &v, 4); }
};

// The host build's memory: addresses are pointers of this 32-bit process.
class HostMemory final : public Memory {
public:
    bool read(uint32_t addr, void *dst, size_t len) override;
    bool write(uint32_t addr, const void *src, size_t len) override;
};

} // namespace sim

#endif
