/*
 * Reads an ELF file whole into memory and decodes its section headers and symbol tables into lists
 * that the lookups search. load comes first: it checks that the section table, and each section
 * with bytes in the file, lies inside the file, and the symbol loop relies on that. The small
 * readers answer 0 or stop at the end of the data instead of reading past it. A section's contents
 * are copied on request from the file kept in memory.
 */
#include "ElfFile.h"

#include "HostFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace elf {

namespace {

uint32_t rd32(const std::vector<uint8_t> &b, size_t off)
{
    return off + 4 <= b.size() ? uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 3]) << 24 : 0;
}

uint16_t rd16(const std::vector<uint8_t> &b, size_t off)
{
    return off + 2 <= b.size() ? uint16_t(b[off] | b[off + 1] << 8) : 0;
}

std::string str(const std::vector<uint8_t> &b, size_t off)
{
    std::string s;
    while (off < b.size() && b[off])
        s.push_back(static_cast<char>(b[off++]));
    return s;
}

// Subtracts only once off is known to be within the file, so a huge len cannot wrap a sum: in 100
// bytes, off 90 allows a len of up to 10.
bool inFile(const std::vector<uint8_t> &b, uint64_t off, uint64_t len) { return off <= b.size() && len <= b.size() - off; }

} // namespace

bool File::load(const std::string &path)
{
    *this = File();
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error_ = "cannot open " + hostio::printableName(path) + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> &b = file_;
    b.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (f.bad()) {
        error_ = "cannot read " + hostio::printableName(path) + ": " + std::strerror(errno);
        return false;
    }
    if (b.size() < 52 || std::memcmp(b.data(), "\x7f" "ELF", 4) != 0 || b[4] != 1 || b[5] != 1) {
        error_ = hostio::printableName(path) + " is not a 32-bit little-endian ELF file";
        return false;
    }
    machine_ = rd16(b, 18);
    entry_ = rd32(b, 24);
    uint32_t shoff = rd32(b, 32);
    uint16_t shentsize = rd16(b, 46), shnum = rd16(b, 48), shstrndx = rd16(b, 50);
    // A 32-bit section header takes 40 bytes. Requiring shstrndx below shnum also refuses a file
    // without sections, so raw[shstrndx] exists below.
    if (shentsize < 40 || !inFile(b, shoff, uint64_t(shnum) * shentsize) || shstrndx >= shnum) {
        error_ = hostio::printableName(path) + ": bad section header table";
        return false;
    }
    struct Raw {
        uint32_t name, type, flags, addr, offset, size, link, entsize;
    };
    std::vector<Raw> raw(shnum);
    for (uint16_t i = 0; i < shnum; ++i) {
        size_t h = shoff + size_t(i) * shentsize;
        raw[i] = {rd32(b, h), rd32(b, h + 4), rd32(b, h + 8), rd32(b, h + 12), rd32(b, h + 16), rd32(b, h + 20), rd32(b, h + 24), rd32(b, h + 36)};
        if (raw[i].type != kShtNobits && !inFile(b, raw[i].offset, raw[i].size)) {
            error_ = hostio::printableName(path) + ": section " + std::to_string(i) + " lies beyond the end of the file";
            return false;
        }
    }
    // Names need a second pass, as the name table's own header may come after the headers that use
    // it.
    for (const Raw &r : raw)
        sections_.push_back({str(b, raw[shstrndx].offset + r.name), r.type, r.flags, r.addr, r.offset, r.size});
    for (const Raw &r : raw) {
        if (r.type != kShtSymtab || r.entsize < 16 || r.link >= shnum)
            continue;
        uint32_t strtab = raw[r.link].offset;
        // Skips entry 0, the null symbol: offset 0x100, size 48 and 16-byte entries give symbols
        // at 0x110 and 0x120.
        for (uint64_t off = uint64_t(r.offset) + r.entsize; off + 16 <= uint64_t(r.offset) + r.size; off += r.entsize) {
            Symbol s;
            s.name = str(b, strtab + rd32(b, off));
            s.value = rd32(b, off + 4);
            s.size = rd32(b, off + 8);
            s.bind = b[off + 12] >> 4;
            s.type = b[off + 12] & 0xF;
            s.shndx = rd16(b, off + 14);
            symbols_.push_back(s);
        }
    }
    return true;
}

// The first match wins. The pointer leads into sections_, so the next load invalidates it.
const Section *File::section(const std::string &name) const
{
    for (const Section &s : sections_)
        if (s.name == name)
            return &s;
    return nullptr;
}

std::optional<Symbol> File::symbol(const std::string &name) const
{
    std::optional<Symbol> found;
    for (const Symbol &s : symbols_)
        if (s.name == name) {
            // A global or weak symbol ends the search; a local one is only remembered, the first
            // of them winning.
            if (s.bind != 0)
                return s;
            if (!found)
                found = s;
        }
    return found;
}

std::vector<uint8_t> File::bytes(const Section &s) const
{
    if (s.type == kShtNobits || !inFile(file_, s.offset, s.size))
        return {};
    return std::vector<uint8_t>(file_.begin() + s.offset, file_.begin() + s.offset + s.size);
}

} // namespace elf
