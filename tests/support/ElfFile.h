// A minimal reader of 32-bit little-endian ELF files, for checks on the
// target images: sections, symbols and the entry point.
#ifndef TESTS_SUPPORT_ELFFILE_H
#define TESTS_SUPPORT_ELFFILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace elf {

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
    // False (with error()) when the file is missing or not a 32-bit ELF.
    bool load(const std::string &path);
    const std::string &error() const { return error_; }
    uint32_t entry() const { return entry_; }
    uint16_t machine() const { return machine_; }
    const std::vector<Section> &sections() const { return sections_; }
    const std::vector<Symbol> &symbols() const { return symbols_; }
    const Section *section(const std::string &name) const;
    // The symbol of that name, a global one preferred over a local one.
    std::optional<Symbol> symbol(const std::string &name) const;

private:
    std::string error_;
    uint32_t entry_ = 0;
    uint16_t machine_ = 0;
    std::vector<Section> sections_;
    std::vector<Symbol> symbols_;
};

} // namespace elf

#endif
