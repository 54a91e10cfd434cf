// The I2S block (0xE001A000) as the flash path sees it: only the 24-bit mux
// mode word, whose flash DMA burst and DMA boot select bits the boot ROM
// leaves set. Storage only.
#ifndef SIM_SIMI2S_H
#define SIM_SIMI2S_H

#include "SimRegFile.h"

namespace sim {

class I2s final : public RegFile {
public:
    static constexpr uint32_t kBase = 0xE001A000u;
    static constexpr uint32_t kWindowSize = 0x100u;
    static constexpr uint32_t kBitmuxMode24 = 0x50;
    I2s();
};

} // namespace sim

#endif
