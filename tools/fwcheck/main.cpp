// fwcheck: checks a programmed flash against the images it should hold.
//
//   fwcheck FLASH PAYLOAD
//
// FLASH is a raw flash file (1024 blocks x 64 pages x (2048 + 64) bytes);
// PAYLOAD is the packer's payload file or an image manifest (anything that
// does not start like a payload file is read as a manifest).
//
// Output (standard output): status lines (bad-block table, partition table and
// meta record, one line per partition id: "partition N NAME: ..."), then one
// line per inconsistency, each starting "inconsistent: ", then the verdict
// "fwcheck: consistent" or "fwcheck: N inconsistencies".
//
// Exit status: 0 consistent; 1 inconsistent; 2 bad input (command line, a file
// missing or unreadable, a flash file of the wrong size, a payload or manifest
// that cannot be read), with one line on standard error.
#include "FwCheck.h"
#include "FwPayload.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

uint32_t le32(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

bool loadPayload(const std::string &path, fwcheck::Expected &exp, std::string &err)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    char head[8] = {};
    in.read(head, sizeof head);
    in.close();

    fwpack::Payload p;
    if (std::memcmp(head, "ZELVFWPK", 8) == 0) {
        if (!fwpack::readPayloadFile(path, p, err))
            return false;
    } else {
        std::vector<fwpack::ImageSpec> specs;
        std::vector<std::string> deps;
        if (!fwpack::parseManifest(path, specs, deps, err) || !fwpack::buildPayload(specs, p, err))
            return false;
    }
    for (int s = 0; s < fwpack::NUM_SLOTS; s++) {
        const fwpack::SlotPlace &pl = p.slots[s];
        if (!pl.present)
            continue;
        if (pl.end < pl.begin || pl.end - pl.begin < fwpack::kHeaderSize || pl.end > p.bytes.size()) {
            err = path + ": image " + fwpack::kSlotNames[s] + " lies outside the payload";
            return false;
        }
        const uint8_t *h = p.bytes.data() + pl.begin;
        fwcheck::Image img;
        img.partition = partitionOf(static_cast<fwpack::Slot>(s));
        img.crc32 = le32(h);
        img.verNum = le32(h + 4);
        img.verDate = le32(h + 8);
        img.imgLen = le32(h + 12);
        img.memAddr = le32(h + 16);
        img.flag = le32(h + 20);
        img.magic = le32(h + 24);
        const uint8_t *end = p.bytes.data() + pl.end;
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

bool loadFlash(const std::string &path, std::vector<uint8_t> &flash, std::string &err)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        err = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    flash.assign(fwcheck::kFlashBytes, 0);
    size_t n = std::fread(flash.data(), 1, flash.size(), f);
    int extra = std::fgetc(f);
    bool readErr = std::ferror(f) != 0;
    std::fclose(f);
    if (readErr) {
        err = path + ": read error";
        return false;
    }
    if (n != flash.size() || extra != EOF) {
        err = path + ": not a flash file of " + std::to_string(fwcheck::kFlashBytes) + " bytes";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"Checks a programmed flash file against the images it should hold"};
    std::string flashPath, payloadPath;
    app.add_option("flash", flashPath, "raw flash file (1024 blocks of 64 pages of 2048 + 64 bytes)")->required();
    app.add_option("payload", payloadPath, "payload file (fwpack output) or image manifest")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::fprintf(stderr, "fwcheck: %s\n", e.what());
        return 2;
    }

    std::string err;
    fwcheck::Expected exp;
    std::vector<uint8_t> flash;
    if (!loadFlash(flashPath, flash, err) || !loadPayload(payloadPath, exp, err)) {
        std::fprintf(stderr, "fwcheck: %s\n", err.c_str());
        return 2;
    }

    fwcheck::Report r = fwcheck::check(flash.data(), exp);
    for (const std::string &l : r.lines)
        std::printf("%s\n", l.c_str());
    for (const std::string &f : r.findings)
        std::printf("inconsistent: %s\n", f.c_str());
    if (r.consistent())
        std::printf("fwcheck: consistent\n");
    else
        std::printf("fwcheck: %zu inconsistenc%s\n", r.findings.size(), r.findings.size() == 1 ? "y" : "ies");
    std::fflush(stdout);
    return r.consistent() ? 0 : 1;
}
