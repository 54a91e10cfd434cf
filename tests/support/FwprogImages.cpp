/*
 * Makes synthetic images and device trees, packs images into a payload and places it in the host's
 * DMA arena where the firmware looks for it. Both ways of loading end in the overload that takes a
 * payload, which installs the image words only when the arena had room. Problems are reported as
 * test failures without stopping the test, so the helpers belong inside a running test.
 */
#include "FwprogImages.h"

#include <gtest/gtest.h>

#include "HostDma.h"

namespace fwtest {

fwpack::ImageSpec image(fwpack::Slot slot, uint32_t length, uint64_t seed)
{
    fwpack::ImageSpec s;
    s.slot = slot;
    s.entry = fwpack::kSlotNames[slot];
    s.data = fwpack::syntheticData(length, seed);
    s.verNum = 0x01000000u;
    s.verDate = 0x07E40516u;
    return s;
}

std::vector<uint8_t> deviceTree(uint32_t version, uint32_t length)
{
    // The device tree header alone takes 40 bytes, so a shorter length is raised: asking for 10
    // gives 40, and the size field below says 40 too.
    std::vector<uint8_t> t(length < 40 ? 40 : length, 0);
    auto be = [&](size_t off, uint32_t v) {
        t[off] = uint8_t(v >> 24);
        t[off + 1] = uint8_t(v >> 16);
        t[off + 2] = uint8_t(v >> 8);
        t[off + 3] = uint8_t(v);
    };
    // Header fields are big-endian whatever the host: the magic, the total size at 4, the version
    // at 20 and the last compatible version at 24. Version 17 is stored as 00 00 00 11.
    be(0, 0xD00DFEEDu);
    be(4, static_cast<uint32_t>(t.size()));
    be(20, version);
    be(24, 16);
    // Filler rather than real tree contents: byte 40 is 280 cut to eight bits, 0x18.
    for (size_t i = 40; i < t.size(); ++i)
        t[i] = uint8_t(i * 7);
    return t;
}

std::unique_ptr<zelvhost::LoadedImages> load(const fwpack::Payload &p)
{
    zelvhost::ImageRange r[zelvhost::IMG_COUNT];
    static_assert(int(zelvhost::IMG_COUNT) == int(fwpack::NUM_SLOTS), "one slot order");
    // Ranges are copied index by index, so both enums must list the slots in the same order; the
    // assertion above compares only their counts.
    for (int i = 0; i < zelvhost::IMG_COUNT; ++i)
        r[i] = {p.slots[i].present, p.slots[i].begin, p.slots[i].end};
    auto l = std::make_unique<zelvhost::LoadedImages>(p.bytes.data(), p.bytes.size(), r);
    // A payload the arena has no room for loads nothing: the test fails here,
    // and what runs of it afterwards finds no image at all, not the images of
    // an earlier payload.
    if (!l->ok()) {
        zelvhost::clearImageWords();
        const uint64_t arena = zelvhost::arenaSpan().size;
        if (p.bytes.size() >= arena)
            ADD_FAILURE() << p.bytes.size() << " bytes of images do not fit the host's DMA arena of " << arena
                          << " bytes";
        else
            ADD_FAILURE() << p.bytes.size() << " bytes of images find no room in the host's DMA arena of " << arena
                          << " bytes: too little of it is free";
        // The object is returned even when loading failed, so a caller can tell by ok() and does
        // not get a null pointer.
        return l;
    }
    l->install();
    return l;
}

std::unique_ptr<zelvhost::LoadedImages> load(const std::vector<fwpack::ImageSpec> &images)
{
    fwpack::Payload p;
    std::string err;
    EXPECT_TRUE(fwpack::buildPayload(images, p, err)) << err;
    return load(p);
}

void clearImages() { zelvhost::clearImageWords(); }

fwpack::Payload referencePayload()
{
    fwpack::Payload p;
    std::string err;
    EXPECT_TRUE(fwpack::readPayloadFile(ZELV_BIN_DIR "/fwprog.fwp", p, err)) << err;
    return p;
}

} // namespace fwtest
