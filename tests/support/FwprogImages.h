// Building payloads for the programming flow in a test: images from specs,
// laid out as the build lays them out, loaded 2048-byte aligned and installed
// as the firmware's image words.
#ifndef TESTS_SUPPORT_FWPROGIMAGES_H
#define TESTS_SUPPORT_FWPROGIMAGES_H

#include <memory>
#include <string>
#include <vector>

#include "FwPayload.h"
#include "HostImages.h"

namespace fwtest {

// A valid image of the build (version 1.0.0, date 2020/5/22) with synthetic data.
fwpack::ImageSpec image(fwpack::Slot slot, uint32_t length, uint64_t seed = 1);

// A flattened device tree of the given format version, padded to length bytes.
std::vector<uint8_t> deviceTree(uint32_t version, uint32_t length = 64);

// Loads the images into memory (empty: no image at all); installs the words.
// A payload the DMA arena has no room for (larger than the arena, or the
// arena full) is a failure of the calling test, and leaves every image word 0.
std::unique_ptr<zelvhost::LoadedImages> load(const std::vector<fwpack::ImageSpec> &images);
std::unique_ptr<zelvhost::LoadedImages> load(const fwpack::Payload &p);

// No image at all: every image word 0.
void clearImages();

// The reference payload the host build packs (build/host/bin/fwprog.fwp).
fwpack::Payload referencePayload();

} // namespace fwtest

#endif
