// A minimal reader of 32-bit little-endian ELF files, for the target images:
// sections (with their bytes), symbols and the entry point.
#ifndef FWPROG_EMU_ELFFILE_H
#define FWPROG_EMU_ELFFILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace elf {

constexpr uint32_t kShtProgbits = 1, kShtSymtab = 2, kShtNobits = 8;
constexpr uint32_t kShfWrite = 0x1, kShfAlloc = 0x2, kShfExecInstr = 0x4;
constexpr uint8_t kSttFunc = 2;
constexpr uint16_t kEmArm = 40;

struct Section {
    std::string name;
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t addr = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct Symbol {
    std::string name;
    uint32_t value = 0;
    uint32_t size = 0;
    uint8_t bind = 0;   // 0 local, 1 global, 2 weak
    uint8_t type = 0;   // 1 object, 2 function
    uint16_t shndx = 0;
};

class File {
public:
    // False (with error()) when the file cannot be read or is not a
    // well-formed 32-bit little-endian ELF file.
    bool load(const std::string &path);
    const std::string &error() const { return error_; }
    uint32_t entry() const { return entry_; }
    uint16_t machine() const { return machine_; }
    const std::vector<Section> &sections() const { return sections_; }
    const std::vector<Symbol> &symbols() const { return symbols_; }
    const Section *section(const std::string &name) const;
    // The symbol of that name, a global one preferred over a local one.
    std::optional<Symbol> symbol(const std::string &name) const;
    // The file bytes of a section (empty for one without bytes in the file).
    std::vector<uint8_t> bytes(const Section &s) const;

private:
    std::string error_;
    uint32_t entry_ = 0;
    uint16_t machine_ = 0;
    std::vector<uint8_t> file_;
    std::vector<Section> sections_;
    std::vector<Symbol> symbols_;
};

} // namespace elf

#endif
