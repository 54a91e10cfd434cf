/*
 * Turns the input at a path into the `Expected` that `check` compares the flash with. A payload
 * file is decoded, anything else is parsed as a manifest and built into a payload in memory, so
 * one loop cuts the images out of either.
 */
#include "FwCheckInput.h"

#include "FwPayload.h"
#include "HostBytes.h"
#include "HostFiles.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace fwcheck {

using hostio::le32;

namespace {

// Partition id of each image slot; the device tree has none of its own.
int partitionOf(fwpack::Slot s)
{
    switch (s) {
    case fwpack::BST: return 0;
    case fwpack::BLD: return 2;
    case fwpack::PBA: return 3;
    case fwpack::SYS: return 4;
    case fwpack::DSP: return 5;
    case fwpack::ROM: return 6;
    case fwpack::LNX: return 7;
    case fwpack::RFS: return 8;
    default: return -1;
    }
}

} // namespace

// Images are appended without clearing `exp`, so pass a fresh one; after a false return it may
// already hold earlier slots.
bool loadExpected(const std::string &path, Expected &exp, std::string &err)
{
    fwpack::Payload p;
    if (!fwpack::readInput(path, "payload", p.bytes, err))
        return false;
    if (fwpack::looksLikePayloadFile(p.bytes)) {
        if (!fwpack::decodePayloadFile(path, p, err))
            return false;
    } else {
        std::vector<fwpack::ImageSpec> specs;
        std::vector<std::string> deps;
        if (!fwpack::parseManifestText(path, p.bytes, specs, deps, err) || !fwpack::buildPayload(specs, p, err))
            return false;
    }
    for (int s = 0; s < fwpack::NUM_SLOTS; s++) {
        const fwpack::SlotPlace &pl = p.slots[s];
        if (!pl.present)
            continue;
        // Must precede the header reads below; a slot of exactly `kHeaderSize` bytes passes and
        // gives empty data.
        if (pl.end < pl.begin || pl.end - pl.begin < fwpack::kHeaderSize || pl.end > p.bytes.size()) {
            err = hostio::printableName(path) + ": image " + fwpack::kSlotNames[s] + " lies outside the payload";
            return false;
        }
        const uint8_t *h = p.bytes.data() + pl.begin;
        Image img;
        img.partition = partitionOf(static_cast<fwpack::Slot>(s));
        img.crc32 = le32(h);
        img.verNum = le32(h + 4);
        img.verDate = le32(h + 8);
        img.imgLen = le32(h + 12);
        img.memAddr = le32(h + 16);
        img.flag = le32(h + 20);
        img.magic = le32(h + 24);
        const uint8_t *end = p.bytes.data() + pl.end;
        // Data runs to the slot's end, whatever `imgLen` says. Where it is shorter, `walk` expects
        // zeros: with `imgLen` 5000 and 4096 data bytes, offsets 4096 to 4999 must read 0.
        img.data.assign(h + fwpack::kHeaderSize, end);
        if (s == fwpack::DTB) {
            exp.hasDtb = true;
            exp.dtb = std::move(img);
        } else {
            exp.images.push_back(std::move(img));
        }
    }
    return true;
}

} // namespace fwcheck
