// DRAM of the emulated SoC as its DMA masters see it: reads and writes go to
// the emulator's memory, within the DRAM range only.
#ifndef FWPROG_EMU_UCMEMORY_H
#define FWPROG_EMU_UCMEMORY_H

#include "SimMemory.h"

#include <unicorn/unicorn.h>

namespace emu {

class UcMemory final : public sim::Memory {
public:
    UcMemory(uc_engine *uc, uint32_t dramSize) : uc_(uc), size_(dramSize) {}
    bool read(uint32_t addr, void *dst, size_t len) override;
    bool write(uint32_t addr, const void *src, size_t len) override;

private:
    bool inDram(uint32_t addr, size_t len) const { return len <= size_ && addr <= size_ - len; }
    uc_engine *uc_;
    uint32_t size_;
};

} // namespace emu

#endif
