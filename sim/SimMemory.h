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
    // Whether [addr, addr+len) is memory that may be read but not written
    // (a write to it is refused like one to an address that is not memory).
    virtual bool readOnly(uint32_t, size_t) { return false; }
    bool read32(uint32_t addr, uint32_t *v) { return read(addr, v, 4); }
    bool write32(uint32_t addr, uint32_t v) { return write(addr, &v, 4); }
};

// The host build's memory: addresses are pointers of this 32-bit process, but
// only those inside a range registered as DMA memory are memory to the model
// (the program's own image with the firmware's globals, and the blocks of the
// host's DMA arena: payload, firmware stack, buffers). Any other address is
// refused, never read or written, wherever the host happens to have mapped
// something. A range registered read-only (the program's code and constants)
// is read, and a write to it is refused: the host would fault on it. The
// registry is one for the process.
class HostMemory final : public Memory {
public:
    bool read(uint32_t addr, void *dst, size_t len) override;
    bool write(uint32_t addr, const void *src, size_t len) override;
    bool readOnly(uint32_t addr, size_t len) override;

    // Registers [base, base+size) as DMA memory, writable or read-only, or
    // forgets the range that starts at base.
    static void addRange(uintptr_t base, size_t size, bool writable = true);
    static void removeRange(uintptr_t base);
    // Whether [addr, addr+len) lies inside one registered range (for a write:
    // one registered writable).
    static bool known(uint32_t addr, size_t len);
    static bool writable(uint32_t addr, size_t len);
};

} // namespace sim

#endif
