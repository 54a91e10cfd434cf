/*
 * Matches the ELF file beside a raw image against the image's bytes and answers which function
 * holds an address. readImageMap compares the sections first and gives up at the first that
 * differs, and only then gathers the function symbols. It leaves them sorted by address, the order
 * that functionAt's binary search relies on.
 */
#include "ImageMap.h"

#include "ElfFile.h"
#include "HostFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace emu {

std::string ImageMap::functionAt(uint32_t addr) const
{
    // A function whose extent covers addr; else an assembly label without a
    // size, the last one at or below addr.
    auto after = std::upper_bound(functions.begin(), functions.end(), addr,
                                  [](uint32_t a, const Function &f) { return a < f.addr; });
    const Function *found = nullptr;
    // Walks down from the nearest start at or below addr, so a sized function that covers addr
    // wins over a nearer label without a size. With a function at 0x80 of size 0x100 and a label
    // at 0x100, address 0x104 gives the function's name "+0x84".
    for (auto f = after; f != functions.begin();) {
        --f;
        if (addr - f->addr < f->size) {
            found = &*f;
            break;
        }
        if (f->size == 0 && f + 1 == after)
            found = &*f;
    }
    if (!found)
        return "";
    if (addr == found->addr)
        return found->name;
    char off[16];
    std::snprintf(off, sizeof off, "+0x%X", addr - found->addr);
    return found->name + off;
}

std::string elfBeside(const std::string &imagePath)
{
    size_t slash = imagePath.find_last_of('/');
    size_t dot = imagePath.find_last_of('.');
    // After a slash, a dot counts only past the file name's first character: "out.d/image" becomes
    // "out.d/image.elf", and "out/.image" becomes "out/.image.elf".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        return imagePath.substr(0, dot) + ".elf";
    return imagePath + ".elf";
}

std::optional<ImageMap> readImageMap(const std::string &elfPath, const std::vector<uint8_t> &image, uint32_t loadAddr,
                                     std::string &why)
{
    elf::File f;
    if (!f.load(elfPath)) {
        why = f.error();
        return std::nullopt;
    }
    if (f.machine() != elf::kEmArm) {
        why = hostio::printableName(elfPath) + " is not an ARM ELF file";
        return std::nullopt;
    }
    ImageMap map;
    for (const elf::Section &s : f.sections()) {
        // Code, and memory that is loaded and never written: the image's own bytes.
        if (!(s.flags & elf::kShfAlloc) || (s.flags & elf::kShfWrite) || s.size == 0)
            continue;
        const bool exec = (s.flags & elf::kShfExecInstr) != 0;
        std::vector<uint8_t> bytes = f.bytes(s);
        uint64_t off = uint64_t(s.addr) - loadAddr;
        // The order of the tests matters: off has wrapped when the section lies below loadAddr,
        // and memcmp may run only once both buffers are known to hold s.size bytes.
        if (s.type != elf::kShtProgbits || s.addr < loadAddr || off + s.size > image.size() || bytes.size() != s.size ||
            std::memcmp(image.data() + off, bytes.data(), s.size) != 0) {
            why = hostio::printableName(elfPath) + " does not hold the " + (exec ? "code" : "constants") +
                  " of this image (section " + s.name + ")";
            return std::nullopt;
        }
        if (exec)
            map.code.push_back({s.addr, s.addr + s.size});
        map.readOnly.push_back({s.addr, s.addr + s.size});
    }
    if (map.code.empty()) {
        why = hostio::printableName(elfPath) + " has no code section";
        return std::nullopt;
    }
    // Bit 0 of an ARM function symbol marks Thumb code and is not part of the address, so it is
    // cleared.
    for (const elf::Symbol &s : f.symbols())
        if (s.type == elf::kSttFunc && !s.name.empty())
            map.functions.push_back({s.name, s.value & ~1u, s.size});
    std::stable_sort(map.functions.begin(), map.functions.end(),
                     [](const ImageMap::Function &a, const ImageMap::Function &b) { return a.addr < b.addr; });
    return map;
}

} // namespace emu
