// fwprog-emu: runs a raw target image in the emulated SoC, from its first
// word at 0x00100000 until it jumps to address 0.
//
// Exit status: 0 when the image jumped to address 0; 1 when the run ended
// any other way (CPU fault, model error, budget, parked core); 2 on bad input.
#include "Emulator.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char *kProg = "fwprog-emu";

int badInput(const std::string &msg)
{
    std::fprintf(stderr, "%s: %s\n", kProg, msg.c_str());
    return 2;
}

// Reads the whole image; an error message when it is unusable.
std::string readImage(const std::string &path, std::vector<uint8_t> &out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return "cannot open image " + path + ": " + std::strerror(errno);
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (f.bad())
        return "cannot read image " + path;
    if (out.empty())
        return "image " + path + " is empty";
    if (out.size() > emu::kMaxImageSize) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "image %s is %zu bytes, more than the %" PRIu32 " bytes from 0x%08" PRIX32 " to 0x%08" PRIX32,
                      path.c_str(), out.size(), emu::kMaxImageSize, emu::kLoadAddr, emu::kImageLimit);
        return buf;
    }
    return "";
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"Runs a raw target image in the emulated SoC (Cortex-A9 in Unicorn, SoC model on the peripheral windows)", kProg};
    std::string imagePath, transcriptPath, tracePath;
    uint64_t maxInstructions = emu::kDefaultMaxInstructions;
    uint32_t mpidr = 0;
    bool quiet = false;
    app.add_option("--image", imagePath, "raw image, loaded at 0x00100000")->required();
    app.add_option("--transcript", transcriptPath, "write the console bytes, exactly as sent, to FILE");
    app.add_option("--trace", tracePath, "write the register access trace to FILE");
    app.add_option("--max-instructions", maxInstructions, "end the run after about N instructions (default 5000000000)")
        ->check(CLI::PositiveNumber);
    CLI::Option *mpidrOpt = app.add_option("--mpidr", mpidr, "value every MPIDR read returns (e.g. 0x80000001 for core 1)");
    app.add_flag("--quiet", quiet, "do not copy the console to standard output");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        std::printf("%s", app.help().c_str());
        return 0;
    } catch (const CLI::ParseError &e) {
        std::string msg = e.what();
        for (char &c : msg)
            if (c == '\n')
                c = ' ';
        return badInput(msg);
    }

    std::vector<uint8_t> image;
    std::string err = readImage(imagePath, image);
    if (!err.empty())
        return badInput(err);

    emu::Emulator emu;
    if (!emu.load(image))
        return badInput("cannot load image " + imagePath);

    FILE *transcript = nullptr;
    if (!transcriptPath.empty()) {
        transcript = std::fopen(transcriptPath.c_str(), "wb");
        if (!transcript)
            return badInput("cannot create " + transcriptPath + ": " + std::strerror(errno));
    }
    if (!tracePath.empty() && !emu.soc().trace().openFile(tracePath)) {
        std::string why = std::strerror(errno);
        if (transcript) {
            std::fclose(transcript);
            std::remove(transcriptPath.c_str());
        }
        return badInput("cannot create " + tracePath + ": " + why);
    }
    if (!quiet)
        emu.soc().setConsoleEcho(stdout);

    emu::RunOptions opt;
    opt.maxInstructions = maxInstructions;
    if (mpidrOpt->count())
        opt.mpidr = mpidr;
    emu::RunResult r = emu.run(opt);

    std::fflush(stdout);
    emu.soc().trace().closeFile();
    bool wrote = true;
    if (transcript) {
        const std::string &t = emu.soc().transcript();
        wrote = std::fwrite(t.data(), 1, t.size(), transcript) == t.size();
        wrote = std::fclose(transcript) == 0 && wrote;
    }

    std::string why = r.message == sim::runEndName(r.end) ? r.message : std::string(sim::runEndName(r.end)) + ": " + r.message;
    std::fprintf(stderr, "%s: %s (pc 0x%08" PRIX32 ", %" PRIu64 " instructions)\n", kProg, why.c_str(), r.pc, r.instructions);
    if (!wrote) {
        std::fprintf(stderr, "%s: cannot write %s\n", kProg, transcriptPath.c_str());
        return 1;
    }
    return r.end == sim::RunEnd::JumpToZero ? 0 : 1;
}
