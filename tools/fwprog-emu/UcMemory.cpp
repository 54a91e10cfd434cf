#include "UcMemory.h"

namespace emu {

bool UcMemory::read(uint32_t addr, void *dst, size_t len)
{
    return inDram(addr, len) && uc_mem_read(uc_, addr, dst, len) == UC_ERR_OK;
}

bool UcMemory::write(uint32_t addr, const void *src, size_t len)
{
    return inDram(addr, len) && uc_mem_write(uc_, addr, src, len) == UC_ERR_OK;
}

} // namespace emu
