// DRAM of the emulated SoC as its DMA masters see it: reads and writes go to
// the emulator's memory, within the DRAM range only. The image's code and
// constants (the ranges its ELF gives, when it is there) are read, and a
// write that touches them is refused as read-only memory, as the host build
// refuses one into the program's code and constants.
#ifndef FWPROG_EMU_UCMEMORY_H
#define FWPROG_EMU_UCMEMORY_H

#include "ImageMap.h"
#include "SimMemory.h"

#include <unicorn/unicorn.h>

#include <vector>

namespace emu {

class UcMemory final : public sim::Memory {
public:
    UcMemory(uc_engine *uc, uint32_t dramSize) : uc_(uc), size_(dramSize) {}
    bool read(uint32_t addr, void *dst, size_t len) override;
    bool write(uint32_t addr, const void *src, size_t len) override;
    // Whether [addr, addr+len) lies in DRAM and holds bytes of a read-only range.
    bool readOnly(uint32_t addr, size_t len) override;

    // The ranges a write may not touch (none until set).
    void setReadOnly(std::vector<ImageMap::Range> ranges) { readOnly_ = std::move(ranges); }
    // Writes as the host puts bytes into DRAM (loading, test set-up), read-only ranges included.
    bool store(uint32_t addr, const void *src, size_t len);

private:
    bool inDram(uint32_t addr, size_t len) const { return len <= size_ && addr <= size_ - len; }
    uc_engine *uc_;
    uint32_t size_;
    std::vector<ImageMap::Range> readOnly_;
};

} // namespace emu

#endif
