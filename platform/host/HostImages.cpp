#include "HostImages.h"

#include "HostDma.h"
#include "SimMemory.h"

#include <cstring>

// Definitions of what the firmware declares in ZelvFwImages.h.
extern "C" {
uint32_t begin_bst_image, begin_bld_image, begin_pba_image, begin_sys_image, begin_rom_image, begin_dsp_image,
    begin_lnx_image, begin_dtb_image, begin_rfs_image;
uint32_t end_bst_image, end_bld_image, end_pba_image, end_sys_image, end_rom_image, end_dsp_image, end_lnx_image,
    end_dtb_image, end_rfs_image;
alignas(32) uint8_t __memfwprog_result[zelvhost::kResultSize];
}

namespace zelvhost {

namespace {

uint32_t *const kBegin[IMG_COUNT] = {&begin_bst_image, &begin_bld_image, &begin_pba_image, &begin_sys_image,
                                   &begin_dsp_image, &begin_rom_image, &begin_lnx_image, &begin_dtb_image,
                                   &begin_rfs_image};
uint32_t *const kEnd[IMG_COUNT] = {&end_bst_image, &end_bld_image, &end_pba_image, &end_sys_image, &end_dsp_image,
                                 &end_rom_image, &end_lnx_image, &end_dtb_image, &end_rfs_image};

const LoadedImages *g_installed = nullptr;

} // namespace

void setImageWords(const uint32_t begin[IMG_COUNT], const uint32_t end[IMG_COUNT])
{
    for (int i = 0; i < IMG_COUNT; ++i) {
        *kBegin[i] = begin[i];
        *kEnd[i] = end[i];
    }
    g_installed = nullptr;
}

void clearImageWords()
{
    const uint32_t zero[IMG_COUNT] = {};
    setImageWords(zero, zero);
}

uint8_t *resultArea() { return __memfwprog_result; }

LoadedImages::LoadedImages(const uint8_t *bytes, size_t size, const ImageRange ranges[IMG_COUNT]) : size_(size)
{
    // Blobs lie on 2048-byte boundaries, as in the target's .fwdata, in the
    // DMA arena: the firmware programs their pages by DMA straight from here.
    size_t alloc = (size + 2047) / 2048 * 2048;
    if (alloc == 0)
        alloc = 2048;
    base_ = static_cast<uint8_t *>(dmaAlloc(alloc, 2048));
    if (!base_) {
        size_ = 0;
        return;
    }
    if (size)
        std::memcpy(base_, bytes, size);
    // The payload is the image's constant data (.fwdata on the target): the
    // model's DMA reads it and refuses a write to it, as the emulator does.
    sim::HostMemory::removeRange(reinterpret_cast<uintptr_t>(base_));
    sim::HostMemory::addRange(reinterpret_cast<uintptr_t>(base_), alloc, false);
    for (int i = 0; i < IMG_COUNT; ++i)
        ranges_[i] = ranges[i];
}

LoadedImages::~LoadedImages()
{
    if (g_installed == this)
        clearImageWords();
    dmaFree(base_);
}

uint32_t LoadedImages::beginOf(ImageSlot s) const
{
    return ranges_[s].present ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base_) + ranges_[s].begin) : 0;
}

uint32_t LoadedImages::endOf(ImageSlot s) const
{
    return ranges_[s].present ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base_) + ranges_[s].end) : 0;
}

void LoadedImages::install() const
{
    if (!base_)
        return;
    uint32_t b[IMG_COUNT], e[IMG_COUNT];
    for (int i = 0; i < IMG_COUNT; ++i) {
        b[i] = beginOf(static_cast<ImageSlot>(i));
        e[i] = endOf(static_cast<ImageSlot>(i));
    }
    setImageWords(b, e);
    g_installed = this;
}

} // namespace zelvhost
