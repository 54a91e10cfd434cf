// What the ELF file beside a raw image tells the emulator about it: where
// its code lies, where its code and constants lie (the memory the program
// never writes) and which function holds an address. Used only when the
// ELF's code and constants are byte for byte the image's.
#ifndef FWPROG_EMU_IMAGEMAP_H
#define FWPROG_EMU_IMAGEMAP_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu {

struct ImageMap {
    struct Range {
        uint32_t begin, end;   // [begin, end)
    };
    struct Function {
        std::string name;
        uint32_t addr, size;
    };
    std::vector<Range> code;            // the executable sections
    std::vector<Range> readOnly;        // the allocated sections not written: code and constants
    std::vector<Function> functions;    // by address

    // The function that holds addr ("name" or "name+0xOFF"), empty when none does.
    std::string functionAt(uint32_t addr) const;
};

// Where the ELF of a raw image lies: the image's path with its extension
// (".bin" or any other) replaced by ".elf", or ".elf" appended.
std::string elfBeside(const std::string &imagePath);

// The map from the ELF at elfPath, checked against the image loaded at
// loadAddr: nothing, with the reason in why, when the file cannot be read,
// is not an ARM ELF file, or its code or constants differ from the image's.
std::optional<ImageMap> readImageMap(const std::string &elfPath, const std::vector<uint8_t> &image, uint32_t loadAddr,
                                     std::string &why);

} // namespace emu

#endif
