// Byte-order helpers the host tools share for the little-endian words of
// payload files, flash dumps and the result record.
#ifndef TOOLS_COMMON_HOSTBYTES_H
#define TOOLS_COMMON_HOSTBYTES_H

#include <cstdint>

namespace hostio {

// The 32-bit little-endian word at p (no alignment needed).
inline uint32_t le32(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace hostio

#endif
