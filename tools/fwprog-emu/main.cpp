// fwprog-emu: runs a raw target image in the emulated SoC, from its first
// word at 0x00100000 until it jumps to address 0, then reads the result
// record where the image's word at offset 0x40 says it lies.
//
//   fwprog-emu [--image FILE] [--nand FILE] [--record FILE] [--transcript FILE]
//              [--trace FILE] [--quiet] [--stats] [--stats-json FILE]
//              [--max-instructions N] [--mpidr V]
//              [fault options of the NAND model]
//
// Options, checks, summary and exit status are the host runner's: see
// Runner.h.
#include "CommandLine.h"
#include "Emulator.h"
#include "HostFiles.h"
#include "ProgramEnd.h"
#include "Runner.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char *kProg = "fwprog-emu";
constexpr uint32_t kRecordAddrOffset = 0x40;   // image word: where the record lies

// Reads the whole image; an error message ("FILE: why") when it is unusable.
std::string readImage(const std::string &path, std::vector<uint8_t> &out)
{
    std::string err;
    if (!hostio::readFile(path, out, err, emu::kMaxImageSize))
        return err;
    if (out.empty())
        return hostio::printableName(path) + ": empty, not a target image";
    if (out.size() > emu::kMaxImageSize) {
        char buf[160];
        std::snprintf(buf, sizeof buf, ": more than the %" PRIu32 " bytes from 0x%08" PRIX32 " to 0x%08" PRIX32
                      ", not a target image", emu::kMaxImageSize, emu::kLoadAddr, emu::kImageLimit);
        return hostio::printableName(path) + buf;
    }
    return "";
}

std::string hex32(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08" PRIX32, v);
    return buf;
}

uint32_t word(const std::vector<uint8_t> &image, uint32_t off)
{
    uint32_t w = 0;
    std::memcpy(&w, &image[off], 4);
    return w;
}

// The vector block every image of this utility starts with: branches (or a
// load of the PC) in the eight vector slots, NOP fill around the two address
// words at 0x40 (the result record) and 0x50 (the command area), the reset
// handler behind it at 0x60. A branch of a vector that leads past the end of
// the file shows a truncated image. Empty when the image is usable.
std::string checkVectorBlock(const std::string &path, const std::vector<uint8_t> &image)
{
    constexpr uint32_t kVectorBytes = 0x60, kNop = 0xE320F000u, kLdrPc = 0xE59FF000u;
    const std::string name = hostio::printableName(path);
    if (image.size() < kVectorBytes + 4)
        return name + ": truncated: " + std::to_string(image.size()) +
               " bytes, not even the vector block and the reset handler";
    for (uint32_t off = 0; off < 0x20; off += 4) {
        uint32_t w = word(image, off);
        if ((w & 0xFF000000u) == 0xEA000000u) {
            // b: target = slot + 8 + signed 24-bit word offset
            int32_t imm = int32_t(w << 8) >> 6;
            int64_t target = int64_t(off) + 8 + imm;
            if (target < 0 || (off == 0 && target != kVectorBytes))
                return name + ": not a target image of this utility (vector " + hex32(off) + " is " + hex32(w) + ")";
            if (uint64_t(target) + 4 > image.size())
                return name + ": truncated: " + std::to_string(image.size()) + " bytes, its vector at " + hex32(off) +
                       " leads to offset " + hex32(uint32_t(target));
        } else if ((w & 0xFFFFF000u) != kLdrPc || off == 0) {
            return name + ": not a target image of this utility (vector " + hex32(off) + " is " + hex32(w) + ")";
        }
    }
    for (uint32_t off = 0x20; off < kVectorBytes; off += 4) {
        uint32_t w = word(image, off);
        bool ok = off == 0x40 || off == 0x50 ? w >= emu::kLoadAddr && uint64_t(w) + runner::kRecordSize <= emu::kDramSize : w == kNop;
        if (!ok)
            return name + ": not a target image of this utility (word " + hex32(off) + " is " + hex32(w) + ")";
    }
    return "";
}

int run(int argc, char **argv)
{
    CLI::App app{"Runs a raw target image in the emulated SoC (Cortex-A9 in Unicorn, SoC model on the peripheral windows)", kProg};
    runner::Options opt;
    std::string imagePath = FWPROG_DEFAULT_IMAGE;
    uint64_t maxInstructions = emu::kDefaultMaxInstructions;
    uint32_t mpidr = 0;
    hostio::addFile(app, "--image", imagePath, "raw image, loaded at 0x00100000 (default: the reference target image)");
    hostio::addNumber(app, "--max-instructions", maxInstructions, 1, UINT64_MAX,
                      "end the run after about N instructions (default 5000000000)");
    CLI::Option *mpidrOpt = hostio::addNumber(app, "--mpidr", mpidr, 0, UINT32_MAX,
                                              "value every MPIDR read in the image's code returns, the code as the ELF "
                                              "beside the image gives it (e.g. 0x80000001 for core 1)");
    runner::addOptions(app, opt, true);
    int st = runner::parse(kProg, app, opt, argc, argv);
    if (st >= 0)
        return st;

    // Everything is checked before the flash file is opened.
    std::vector<uint8_t> image;
    std::string err = readImage(imagePath, image);
    if (err.empty())
        err = checkVectorBlock(imagePath, image);
    if (!err.empty())
        return runner::fail(kProg, 2, err);
    // The ELF beside the image names the function of a halt and tells the
    // image's code from its data, which --mpidr must not rewrite.
    std::string noMapWhy;
    std::optional<emu::ImageMap> map = emu::readImageMap(emu::elfBeside(imagePath), image, emu::kLoadAddr, noMapWhy);
    if (!map && mpidrOpt->count())
        return runner::fail(kProg, 2, "--mpidr needs the image's ELF beside it to find its code: " + noMapWhy);
    // The emulator is set up before any file is opened: out of memory there
    // ends the program (Emulator.cpp) with no file of this run begun.
    emu::Emulator emu;
    st = runner::checkFiles(kProg, opt, {{"--image", imagePath}, {"ELF", map ? emu::elfBeside(imagePath) : ""}});
    if (st >= 0)
        return st;

    if (!emu.load(image))
        return runner::fail(kProg, 2, hostio::printableName(imagePath) + ": cannot be loaded into the emulator");
    if (map)
        emu.setImageMap(std::move(*map));
    err = runner::prepare(emu.soc(), opt);
    if (!err.empty())
        return runner::fail(kProg, 2, err);

    emu::RunOptions ro;
    ro.maxInstructions = maxInstructions;
    if (mpidrOpt->count())
        ro.mpidr = mpidr;
    auto started = std::chrono::steady_clock::now();
    emu::RunResult r = emu.run(ro);

    runner::Outcome out;
    out.runWall = std::chrono::steady_clock::now() - started;
    out.instructions = r.instructions;
    out.end = r.end;
    out.message = r.message;
    uint8_t record[runner::kRecordSize];
    uint32_t at = word(image, kRecordAddrOffset);
    if (emu.readMem(at, record, sizeof record))
        out.record = record;
    else
        out.noRecordWhy = "the image's record address " + hex32(at) + " is not in memory";
    char extra[96];
    std::snprintf(extra, sizeof extra, "emulator: %" PRIu64 " instructions, pc %s", r.instructions, hex32(r.pc).c_str());
    out.extra = extra;
    return runner::finish(kProg, emu.soc(), opt, out);
}

} // namespace

int main(int argc, char **argv)
{
    return hostio::runMain(kProg, runner::kExitNoEnd, runner::kExitWriteFailed, [&] { return run(argc, argv); });
}
