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
#include "FwCheckInput.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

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
    if (!loadFlash(flashPath, flash, err) || !fwcheck::loadExpected(payloadPath, exp, err)) {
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
