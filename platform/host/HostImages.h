// The host build's stand-in for what the target's link provides the
// programming flow: the 18 image words (begin and end address of every
// embedded blob, 0 for an absent image) and the result area at which the flow
// leaves its 68-byte record. A payload is loaded into this process's memory,
// 2048-byte aligned, and the words are pointed at its blobs.
#ifndef PLATFORM_HOST_HOSTIMAGES_H
#define PLATFORM_HOST_HOSTIMAGES_H

#include <cstddef>
#include <cstdint>

namespace zelvhost {

// Image slots, in layout order.
enum ImageSlot { IMG_BST, IMG_BLD, IMG_PBA, IMG_SYS, IMG_DSP, IMG_ROM, IMG_LNX, IMG_DTB, IMG_RFS, IMG_COUNT };

struct ImageRange {
    bool present = false;
    uint32_t begin = 0;   // offset of the blob in the payload bytes
    uint32_t end = 0;     // one past its last byte
};

// A payload held in memory for the firmware to read, in the DMA arena
// (HostDma.h), read-only to the model's DMA as the image's constant data is.
// While installed, the image words point into it; destroying it clears the
// words. A payload the arena has no room for is not loaded (ok()
// is false) and installs nothing.
class LoadedImages {
public:
    LoadedImages(const uint8_t *bytes, size_t size, const ImageRange ranges[IMG_COUNT]);
    ~LoadedImages();
    LoadedImages(const LoadedImages &) = delete;
    LoadedImages &operator=(const LoadedImages &) = delete;

    bool ok() const { return base_ != nullptr; }
    void install() const;
    uint8_t *base() const { return base_; }
    size_t size() const { return size_; }
    // Address of a present image's blob in this process (0 when absent).
    uint32_t beginOf(ImageSlot s) const;
    uint32_t endOf(ImageSlot s) const;

private:
    uint8_t *base_ = nullptr;
    size_t size_ = 0;
    ImageRange ranges_[IMG_COUNT];
};

// Sets the words directly (addresses in this process, 0 = absent).
void setImageWords(const uint32_t begin[IMG_COUNT], const uint32_t end[IMG_COUNT]);
void clearImageWords();

// The 68 bytes at the result address.
constexpr size_t kResultSize = 68;
uint8_t *resultArea();

} // namespace zelvhost

#endif
