#include "FwPayload.h"

#include "HostBytes.h"
#include "HostFiles.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fwpack {

using hostio::le32;

const char *const kSlotNames[NUM_SLOTS] = {"BST", "BLD", "PBA", "SYS", "DSP", "ROM", "LNX", "DTB", "RFS"};

// The 18 link-time words come in this slot order (begin words, then end words).
static const Slot kWordOrder[NUM_SLOTS] = {BST, BLD, PBA, SYS, ROM, DSP, LNX, DTB, RFS};

std::optional<Slot> slotByName(const std::string &name)
{
    for (int i = 0; i < NUM_SLOTS; ++i)
        if (name == kSlotNames[i])
            return static_cast<Slot>(i);
    return std::nullopt;
}

uint64_t blobLength(uint64_t dataLength)
{
    return kHeaderSize + (dataLength / kUnit + 1) * kUnit;
}

std::vector<uint8_t> syntheticData(uint32_t length, uint64_t seed)
{
    // SplitMix64, eight bytes per step, least significant byte first.
    std::vector<uint8_t> d(length);
    uint64_t state = seed;
    for (uint32_t i = 0; i < length; i += 8) {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (uint32_t k = 0; k < 8 && i + k < length; ++k)
            d[i + k] = static_cast<uint8_t>(z >> (8 * k));
    }
    return d;
}

// Text between double quotes as the assembler reads a string (and a C
// compiler, whose preprocessor the target build runs first): a quote and a
// backslash after a backslash, control characters as three octal digits.
// Messages show names in this form too, so that each stays on one line.
static std::string quotedBody(const std::string &s)
{
    std::string q;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u < 0x20 || u == 0x7F) {
            const char oct[] = {'\\', static_cast<char>('0' + (u >> 6)), static_cast<char>('0' + ((u >> 3) & 7)),
                                static_cast<char>('0' + (u & 7))};
            q.append(oct, sizeof oct);
        } else {
            q += c;
        }
    }
    return q;
}

static std::string inQuotes(const std::string &s)
{
    return "\"" + quotedBody(s) + "\"";
}

static uint32_t crc32Of(const std::vector<uint8_t> &d)
{
    uLong c = crc32(0L, Z_NULL, 0);
    size_t off = 0;
    while (off < d.size()) {
        uInt n = static_cast<uInt>(std::min<size_t>(d.size() - off, 1u << 30));
        c = crc32(c, d.data() + off, n);
        off += n;
    }
    return static_cast<uint32_t>(c);
}

HeaderWords headerWords(const ImageSpec &s)
{
    HeaderWords h{};
    h.crc32 = s.crc32 ? *s.crc32 : crc32Of(s.data);
    h.verNum = s.verNum;
    h.verDate = s.verDate;
    h.imgLen = s.imgLen ? *s.imgLen : static_cast<uint32_t>(s.data.size());
    h.memAddr = s.memAddr;
    h.flag = s.flag;
    h.magic = s.magic ? *s.magic : kImageMagic;
    return h;
}

static void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool readInput(const std::string &path, const char *kind, std::vector<uint8_t> &out, std::string &err)
{
    if (!hostio::readFile(path, out, err, kMaxInputBytes))
        return false;
    if (out.empty() || out.size() > kMaxInputBytes) {
        err = hostio::printableName(path) +
              (out.empty() ? ": empty" : ": larger than " + std::to_string(kMaxInputBytes) + " bytes") + ", not a " +
              kind;
        out.clear();
        return false;
    }
    return true;
}

bool buildPayload(const std::vector<ImageSpec> &images, Payload &out, std::string &err)
{
    const ImageSpec *bySlot[NUM_SLOTS] = {};
    for (const ImageSpec &s : images) {
        if (bySlot[s.slot]) {
            err = s.entry + ": image " + kSlotNames[s.slot] + " is given twice";
            return false;
        }
        bySlot[s.slot] = &s;
    }
    out = Payload{};
    uint64_t pos = 0;
    for (int i = 0; i < NUM_SLOTS; ++i) {
        const ImageSpec *s = bySlot[i];
        if (!s)
            continue;
        pos = (pos + kUnit - 1) / kUnit * kUnit;
        uint64_t end = pos + blobLength(s->data.size());
        if (end > kMaxInputBytes - kFileIndexSize) {
            err = s->entry + ": the payload file would be larger than " + std::to_string(kMaxInputBytes) +
                  " bytes, more than the flash holds";
            return false;
        }
        out.slots[i] = {true, static_cast<uint32_t>(pos), static_cast<uint32_t>(end)};
        pos = end;
    }
    out.bytes.assign(pos, 0);
    for (int i = 0; i < NUM_SLOTS; ++i) {
        const ImageSpec *s = bySlot[i];
        if (!s)
            continue;
        uint8_t *h = out.bytes.data() + out.slots[i].begin;
        HeaderWords w = headerWords(*s);
        put32(h + 0, w.crc32);
        put32(h + 4, w.verNum);
        put32(h + 8, w.verDate);
        put32(h + 12, w.imgLen);
        put32(h + 16, w.memAddr);
        put32(h + 20, w.flag);
        put32(h + 24, w.magic);
        if (!s->data.empty())
            std::memcpy(h + kHeaderSize, s->data.data(), s->data.size());
    }
    return true;
}

// ---------------------------------------------------------------- manifest

namespace {

using nlohmann::json;

struct Fail {
    std::string msg;
};

// A member name given a second time in one object, and where (counted from 1,
// as the parser counts its syntax errors) its opening quote lies.
struct DuplicateName {
    std::string name;
    size_t byte;
};

// Reads the manifest's bytes for the parser, keeping where the last byte it
// took lies.
struct ReadMark {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;

    const char *at;
    const char **lastRead;

    char operator*() const
    {
        *lastRead = at;
        return *at;
    }
    ReadMark &operator++()
    {
        ++at;
        return *this;
    }
    bool operator==(const ReadMark &o) const { return at == o.at; }
    bool operator!=(const ReadMark &o) const { return at != o.at; }
};

// Where the member name whose closing quote is at close begins, counted from
// 1: the nearest quote before it that no backslash escapes.
size_t nameStart(const char *begin, const char *close)
{
    for (const char *q = close; q-- > begin;) {
        if (*q != '"')
            continue;
        size_t slashes = 0;
        while (q - slashes > begin && q[-1 - static_cast<std::ptrdiff_t>(slashes)] == '\\')
            ++slashes;
        if (slashes % 2 == 0)
            return static_cast<size_t>(q - begin) + 1;
    }
    return static_cast<size_t>(close - begin) + 1;
}

uint64_t number(const json &v, const std::string &what, uint64_t max)
{
    uint64_t n = 0;
    if (v.is_number_unsigned()) {
        n = v.get<uint64_t>();
    } else if (v.is_number_integer()) {
        throw Fail{what + " is negative"};
    } else if (v.is_string()) {
        const std::string s = v.get<std::string>();
        const char *p = s.c_str();
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            p += 2;
        }
        if (!*p || std::strspn(p, base == 16 ? "0123456789abcdefABCDEF" : "0123456789") != std::strlen(p))
            throw Fail{what + " \"" + s + "\" is not a number"};
        errno = 0;
        n = std::strtoull(p, nullptr, base);
        if (errno == ERANGE)
            throw Fail{what + " \"" + s + "\" does not fit 32 bits"};
    } else {
        throw Fail{what + " must be a number or a \"0x...\" string"};
    }
    if (n > max)
        throw Fail{what + " " + std::to_string(n) + (max == 0xFFFFFFFFull ? " does not fit 32 bits" : " is out of range")};
    return n;
}

// "A.B.C" or "A/B/C" with the given field limits.
uint32_t triple(const json &v, const std::string &what, char sep, const uint32_t limit[3], const int shift[3])
{
    if (!v.is_string())
        throw Fail{what + " must be a text"};
    const std::string s = v.get<std::string>();
    uint32_t word = 0;
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        size_t n = 0;
        uint64_t f = 0;
        while (pos + n < s.size() && s[pos + n] >= '0' && s[pos + n] <= '9' && n < 10) {
            f = f * 10 + static_cast<unsigned>(s[pos + n] - '0');
            ++n;
        }
        bool sepOk = (i < 2) ? (pos + n < s.size() && s[pos + n] == sep) : (pos + n == s.size());
        if (n == 0 || !sepOk || f > limit[i])
            throw Fail{what + " \"" + s + "\" is not valid"};
        word |= static_cast<uint32_t>(f) << shift[i];
        pos += n + 1;
    }
    return word;
}

std::string dirOf(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

ImageSpec parseEntry(const json &e, const std::string &dir, std::vector<std::string> &deps, std::string &entryName)
{
    ImageSpec s;
    if (!e.is_object())
        throw Fail{"is not an object"};
    if (!e.contains("name"))
        throw Fail{"has no \"name\""};
    if (!e["name"].is_string())
        throw Fail{"\"name\" must be a text"};
    const std::string name = e["name"].get<std::string>();
    auto slot = slotByName(name);
    if (!slot)
        throw Fail{"unknown image name \"" + name + "\" (BST, BLD, PBA, SYS, DSP, ROM, LNX, DTB or RFS)"};
    s.slot = *slot;
    entryName = name;
    static const char *const known[] = {"name", "data", "version", "date", "mem_addr", "flag", "magic", "crc32", "img_len"};
    for (auto it = e.begin(); it != e.end(); ++it) {
        bool ok = false;
        for (const char *k : known)
            ok = ok || it.key() == k;
        if (!ok)
            throw Fail{"unknown field \"" + it.key() + "\""};
    }
    for (const char *k : {"data", "version", "date"})
        if (!e.contains(k))
            throw Fail{std::string("has no \"") + k + "\""};

    static const uint32_t verLimit[3] = {255, 255, 65535}, dateLimit[3] = {65535, 12, 31};
    static const int verShift[3] = {24, 16, 0}, dateShift[3] = {16, 8, 0};
    s.verNum = triple(e["version"], "version", '.', verLimit, verShift);
    s.verDate = triple(e["date"], "date", '/', dateLimit, dateShift);
    if (e.contains("mem_addr"))
        s.memAddr = static_cast<uint32_t>(number(e["mem_addr"], "mem_addr", 0xFFFFFFFFull));
    if (e.contains("flag"))
        s.flag = static_cast<uint32_t>(number(e["flag"], "flag", 0xFFFFFFFFull));
    if (e.contains("magic"))
        s.magic = static_cast<uint32_t>(number(e["magic"], "magic", 0xFFFFFFFFull));
    if (e.contains("crc32"))
        s.crc32 = static_cast<uint32_t>(number(e["crc32"], "crc32", 0xFFFFFFFFull));
    if (e.contains("img_len"))
        s.imgLen = static_cast<uint32_t>(number(e["img_len"], "img_len", 0xFFFFFFFFull));

    const json &d = e["data"];
    if (d.is_string()) {
        std::string file = d.get<std::string>();
        if (file.empty())
            throw Fail{"\"data\" names no file"};
        if (file.find('\0') != std::string::npos)
            throw Fail{"data file " + inQuotes(file) + ": no file name holds a NUL byte"};
        std::string full = file[0] == '/' ? file : dir + "/" + file;
        std::string why;
        if (!hostio::readFile(full, s.data, why, kMaxInputBytes))
            throw Fail{"data file " + inQuotes(file) + why.substr(hostio::printableName(full).size() + 1)};
        if (s.data.size() > kMaxInputBytes)
            throw Fail{"data file " + inQuotes(file) + " is larger than " + std::to_string(kMaxInputBytes) +
                       " bytes, more than the flash holds"};
        deps.push_back(full);
    } else if (d.is_object() && d.size() == 1 && d.contains("synthetic") && d["synthetic"].is_object()) {
        const json &syn = d["synthetic"];
        for (auto it = syn.begin(); it != syn.end(); ++it)
            if (it.key() != "length" && it.key() != "seed")
                throw Fail{"unknown field \"" + it.key() + "\" in \"synthetic\""};
        if (!syn.contains("length") || !syn.contains("seed"))
            throw Fail{"\"synthetic\" needs \"length\" and \"seed\""};
        uint32_t len = static_cast<uint32_t>(number(syn["length"], "length", 0xFFFFFFFFull));
        uint64_t seed = number(syn["seed"], "seed", ~0ull);
        s.data = syntheticData(len, seed);
    } else {
        throw Fail{"\"data\" must be a file name or {\"synthetic\": {\"length\": N, \"seed\": S}}"};
    }
    return s;
}

} // namespace

bool parseManifest(const std::string &path, std::vector<ImageSpec> &images, std::vector<std::string> &deps,
                   std::string &err)
{
    std::vector<uint8_t> text;
    images.clear();
    return readInput(path, "manifest", text, err) && parseManifestText(path, text, images, deps, err);
}

bool parseManifestText(const std::string &path, const std::vector<uint8_t> &text, std::vector<ImageSpec> &images,
                       std::vector<std::string> &deps, std::string &err)
{
    const std::string shown = hostio::printableName(path);   // path as the lines show it
    images.clear();
    json doc;
    const char *const begin = reinterpret_cast<const char *>(text.data());
    const char *lastRead = begin;
    // The parser keeps the last member of a name given twice; such an object
    // is refused, where the second name begins.
    std::vector<std::set<std::string>> names;
    json::parser_callback_t noNameTwice = [&](int, json::parse_event_t event, json &parsed) {
        if (event == json::parse_event_t::object_start)
            names.emplace_back();
        else if (event == json::parse_event_t::object_end)
            names.pop_back();
        else if (event == json::parse_event_t::key && !names.back().insert(parsed.get<std::string>()).second)
            throw DuplicateName{parsed.get<std::string>(), nameStart(begin, lastRead)};
        return true;
    };
    try {
        doc = json::parse(ReadMark{begin, &lastRead}, ReadMark{begin + text.size(), &lastRead}, noNameTwice);
    } catch (const json::parse_error &e) {
        err = shown + ": JSON syntax error at byte " + std::to_string(e.byte);
        return false;
    } catch (const DuplicateName &d) {
        err = shown + ": JSON syntax error at byte " + std::to_string(d.byte) + ": " + inQuotes(d.name) +
              " is given twice in one object";
        return false;
    } catch (const json::exception &e) {
        // A number too large for any JSON number type (e.g. 1e999).
        err = shown + ": " + e.what();
        return false;
    }
    // The parser takes a NUL byte for the end of the text: whatever follows
    // the value must be white space to the end, as for any other byte.
    if (const void *nul = std::memchr(begin, 0, text.size())) {
        err = shown + ": JSON syntax error at byte " +
              std::to_string(static_cast<const char *>(nul) - begin + 1) + ": a NUL byte after the JSON value";
        return false;
    }
    if (!doc.is_object() || !doc.contains("images") || !doc["images"].is_array() || doc.size() != 1) {
        err = shown + ": the manifest must be an object with one member, \"images\", an array";
        return false;
    }
    const std::string dir = dirOf(path);
    const json &list = doc["images"];
    bool seen[NUM_SLOTS] = {};
    for (size_t i = 0; i < list.size(); ++i) {
        std::string name;
        std::string where = shown + ": images[" + std::to_string(i) + "]";
        try {
            ImageSpec s = parseEntry(list[i], dir, deps, name);
            where += " (" + name + ")";
            s.entry = where;
            if (seen[s.slot])
                throw Fail{"image " + name + " is given twice"};
            seen[s.slot] = true;
            images.push_back(std::move(s));
        } catch (const Fail &f) {
            if (!name.empty() && where.find('(') == std::string::npos)
                where += " (" + name + ")";
            err = where + ": " + f.msg;
            return false;
        } catch (const json::exception &e) {
            err = where + ": " + e.what();
            return false;
        } catch (const std::bad_alloc &) {
            err = where + (name.empty() || where.find('(') != std::string::npos ? "" : " (" + name + ")") +
                  ": the image data does not fit in memory";
            return false;
        } catch (const std::length_error &) {
            // A vector longer than the process can address.
            err = where + (name.empty() || where.find('(') != std::string::npos ? "" : " (" + name + ")") +
                  ": the image data does not fit in memory";
            return false;
        }
    }
    // The utility writes a device tree only into the last block of the Linux
    // kernel's partition, when it programs the kernel: without a kernel image
    // the tree would never reach the flash.
    if (seen[DTB] && !seen[LNX]) {
        for (const ImageSpec &s : images)
            if (s.slot == DTB)
                err = s.entry;
        err += ": a device tree needs a Linux kernel image (LNX): the utility writes it only into the Linux "
               "kernel's partition, so it would never reach the flash";
        images.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- files
//
// Payload file index (2048 bytes, little-endian), then the payload bytes:
//   0   "ZELVFWPK"
//   8   UINT32 1 (format version)
//   12  UINT32 offset of the payload bytes (2048)
//   16  UINT32 payload length
//   20  UINT32 number of slots (9)
//   24  9 x { char name[4], UINT32 present, UINT32 begin, UINT32 end }, slot order
// The rest of the index is zero.

static const char kFileMagic[8] = {'Z', 'E', 'L', 'V', 'F', 'W', 'P', 'K'};

bool writePayloadFile(hostio::OutputFile &out, const Payload &p, std::string &err)
{
    std::vector<uint8_t> idx(kFileIndexSize, 0);
    std::memcpy(idx.data(), kFileMagic, 8);
    put32(&idx[8], 1);
    put32(&idx[12], kFileIndexSize);
    put32(&idx[16], static_cast<uint32_t>(p.bytes.size()));
    put32(&idx[20], NUM_SLOTS);
    for (int i = 0; i < NUM_SLOTS; ++i) {
        uint8_t *e = &idx[24 + 16 * i];
        std::memcpy(e, kSlotNames[i], 3);
        put32(e + 4, p.slots[i].present ? 1 : 0);
        put32(e + 8, p.slots[i].begin);
        put32(e + 12, p.slots[i].end);
    }
    return out.write(idx.data(), idx.size(), err) && (p.bytes.empty() || out.write(p.bytes.data(), p.bytes.size(), err));
}

bool writePayloadFile(const std::string &path, const Payload &p, std::string &err)
{
    hostio::OutputFile out;
    return out.open(path, err) && writePayloadFile(out, p, err) && out.commit(err);
}

bool looksLikePayloadFile(const std::vector<uint8_t> &bytes)
{
    return bytes.size() >= sizeof kFileMagic && std::memcmp(bytes.data(), kFileMagic, sizeof kFileMagic) == 0;
}

bool readPayloadFile(const std::string &path, Payload &p, std::string &err)
{
    p = Payload{};
    return readInput(path, "payload", p.bytes, err) && decodePayloadFile(path, p, err);
}

bool decodePayloadFile(const std::string &path, Payload &p, std::string &err)
{
    const std::string shown = hostio::printableName(path);   // path as the lines show it
    // The whole file is in p.bytes, and the index is taken off its front in
    // place: no second buffer of the payload's size.
    std::vector<uint8_t> &file = p.bytes;
    for (SlotPlace &s : p.slots)
        s = SlotPlace{};
    std::vector<uint8_t> idx(file.begin(), file.begin() + std::min<size_t>(file.size(), kFileIndexSize));
    if (idx.size() != kFileIndexSize || std::memcmp(idx.data(), kFileMagic, 8) != 0 ||
        le32(&idx[8]) != 1 || le32(&idx[12]) != kFileIndexSize || le32(&idx[20]) != NUM_SLOTS) {
        err = shown + ": not a payload file (fwpack output)";
        return false;
    }
    uint32_t len = le32(&idx[16]);
    if (file.size() - kFileIndexSize < len) {
        err = shown + ": payload file is cut short";
        return false;
    }
    if (file.size() - kFileIndexSize > len) {
        err = shown + ": payload file has bytes past its payload";
        return false;
    }
    file.erase(file.begin(), file.begin() + kFileIndexSize);
    for (int i = 0; i < NUM_SLOTS; ++i) {
        const uint8_t *e = &idx[24 + 16 * i];
        SlotPlace &s = p.slots[i];
        s.present = le32(e + 4) != 0;
        s.begin = le32(e + 8);
        s.end = le32(e + 12);
        if (std::memcmp(e, kSlotNames[i], 3) != 0 || e[3] != 0 || le32(e + 4) > 1) {
            err = shown + ": payload index entry " + std::to_string(i) + " is damaged";
            return false;
        }
        if (s.present && (s.begin % kUnit != 0 || s.end < s.begin + kHeaderSize || s.end > len)) {
            err = shown + ": image " + kSlotNames[i] + " lies outside the payload";
            return false;
        }
        if (!s.present && (s.begin || s.end)) {
            err = shown + ": payload index entry " + std::to_string(i) + " is damaged";
            return false;
        }
    }
    return true;
}

static std::string upper(const char *s)
{
    std::string u(s);
    for (char &c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

static std::string lower(const char *s)
{
    std::string u(s);
    for (char &c : u)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return u;
}

std::string assemblySource(const Payload &p, const std::string &payloadFilePath)
{
    std::ostringstream o;
    // The name in the comment as in the string, and no "*/" that would end it.
    std::string from = quotedBody(payloadFilePath);
    for (size_t at = from.find("*/"); at != std::string::npos; at = from.find("*/", at))
        from.insert(++at, "\\");
    o << "/* Generated by fwpack from " << from << ". Do not edit. */\n\n";
    o << "    .section .fwdata, \"a\", %progbits\n";
    o << "    .balign " << kUnit << ", 0\n";
    uint32_t pos = 0;
    for (int i = 0; i < NUM_SLOTS; ++i) {
        const SlotPlace &s = p.slots[i];
        if (!s.present)
            continue;
        const std::string n = upper(kSlotNames[i]);
        if (s.begin > pos)
            o << "    .balign " << kUnit << ", 0\n";
        o << "    .global __BEGIN_" << n << "_IMAGE__\n";
        o << "__BEGIN_" << n << "_IMAGE__:\n";
        o << "    .incbin " << inQuotes(payloadFilePath) << ", " << (kFileIndexSize + s.begin) << ", "
          << (s.end - s.begin) << "\n";
        o << "    .global __END_" << n << "_IMAGE__\n";
        o << "__END_" << n << "_IMAGE__:\n";
        pos = s.end;
    }
    o << "\n    .section .rodata.fwprog_image_words, \"a\", %progbits\n";
    o << "    .balign 4\n";
    for (int pass = 0; pass < 2; ++pass) {
        for (Slot slot : kWordOrder) {
            const char *kind = pass == 0 ? "begin" : "end";
            const std::string word = std::string(kind) + "_" + lower(kSlotNames[slot]) + "_image";
            o << "    .global " << word << "\n";
            o << "    .type " << word << ", %object\n";
            o << "    .size " << word << ", 4\n";
            o << word << ":\n";
            if (p.slots[slot].present)
                o << "    .word __" << upper(kind) << "_" << upper(kSlotNames[slot]) << "_IMAGE__\n";
            else
                o << "    .word 0\n";
        }
    }
    return o.str();
}

// ---------------------------------------------------------------- dependency file

namespace {

// Why make cannot read the name back as it is, or nullptr when it can.
const char *unreadableByMake(const std::string &name)
{
    if (name.find('\n') != std::string::npos)
        return "it holds a newline";
    if (name.find('\r') != std::string::npos)
        return "it holds a carriage return";
    if (name.find(';') != std::string::npos)
        return "make reads \";\" as the start of a recipe";
    if (name.find('=') != std::string::npos)
        return "make reads \"=\" as a variable assignment";
    if (name.find_first_of("*?[") != std::string::npos)
        return "make expands \"*\", \"?\" and \"[\" as wildcards";
    if (name[0] == '~')
        return "make expands a \"~\" at the start as a home folder";
    const char last = name.back();
    if (last == '\\' || last == ' ' || last == '\t')
        return "make drops a backslash or a blank at the end of a name";
    const size_t open = name.find('(');
    if (open != std::string::npos && open > 0 && last == ')' && name.size() > open + 2)
        return "make reads NAME(MEMBER) as a member of an archive";
    return nullptr;
}

// The name as make reads it back: each byte of special after a backslash,
// with the backslashes right before it doubled, and "$" doubled.
std::string makeEscaped(const std::string &name, const char *special)
{
    std::string r;
    size_t slashes = 0;   // backslashes right before the current byte
    for (char c : name) {
        if (c != '\0' && std::strchr(special, c))
            r.append(slashes + 1, '\\');
        else if (c == '$')
            r += '$';
        r += c;
        slashes = c == '\\' ? slashes + 1 : 0;
    }
    return r;
}

} // namespace

bool dependencyRule(const std::vector<std::string> &targets, const std::vector<std::string> &prerequisites,
                    std::string &rule, std::string &err)
{
    // A line that starts with one of make's directives is that directive;
    // "./" before the name keeps it a target, of the same file.
    static const char *const kDirectives[] = {"define",   "endef",    "undefine", "ifdef",    "ifndef", "ifeq",
                                              "ifneq",    "else",     "endif",    "include",  "-include",
                                              "sinclude", "export",   "unexport", "override", "private",
                                              "vpath",    "load",     "-load"};
    std::string r;
    for (const std::vector<std::string> *names : {&targets, &prerequisites}) {
        const bool inTargets = names == &targets;
        if (!inTargets)
            r += ":";
        for (const std::string &name : *names) {
            const char *why = name.empty() ? "it is empty" : unreadableByMake(name);
            if (why) {
                err = "make cannot read the name " + inQuotes(name) + " back from a dependency file: " + why;
                return false;
            }
            // A blank, "#" and ":" end a name anywhere, "%" makes a target a
            // pattern, "|" starts the order-only prerequisites.
            std::string escaped = makeEscaped(name, inTargets ? " \t#:%" : " \t#:|");
            if (r.empty())
                for (const char *d : kDirectives)
                    if (escaped == d)
                        escaped = "./" + escaped;
            r += inTargets ? escaped + " " : " " + escaped;
        }
    }
    rule = r + "\n";
    return true;
}

} // namespace fwpack
