// fwcheck: checks a programmed flash against the images it should hold.
//
//   fwcheck [--recorded-only] FLASH PAYLOAD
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
// Consistent: the tables agree, every recorded partition holds the image given
// for it and every image given is recorded (--recorded-only: leaves out the
// last, for a flash whose run reported images failed).
//
// Exit status: 0 consistent; 1 inconsistent; 2 bad input (command line, a file
// missing or unreadable, a directory, a flash file of the wrong size or in use
// by a run, a payload or manifest that cannot be read, is empty or is larger
// than fwpack::kMaxInputBytes; out of memory); 4 standard output could not be
// written. 2 and 4 come with one line on standard error.
#include "FwCheck.h"
#include "FwCheckInput.h"
#include "HostFiles.h"

#include "CommandLine.h"
#include "ProgramEnd.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Exit statuses besides 0 consistent and 1 inconsistent.
constexpr int kExitBadInput = 2, kExitUnwritten = 4;

// Reads the flash file under a shared lock: no run is writing it meanwhile.
bool loadFlash(const std::string &path, std::vector<uint8_t> &flash, std::string &err)
{
    int fd = hostio::openForReading(path, err);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        err = errno == EWOULDBLOCK ? hostio::printableName(path) + ": in use by another run"
                                   : hostio::ioError(path, "cannot be locked", errno);
        close(fd);
        return false;
    }
    bool ok = hostio::readFd(fd, path, flash, err, fwcheck::kFlashBytes);
    if (ok && flash.size() != fwcheck::kFlashBytes) {
        // The size found: the file's own, else what was read up to the bound.
        struct stat st {};
        std::string size = flash.size() > fwcheck::kFlashBytes ? "more than " + std::to_string(fwcheck::kFlashBytes)
                                                               : std::to_string(flash.size());
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) != fwcheck::kFlashBytes)
            size = std::to_string(st.st_size);
        err = hostio::printableName(path) + ": " + size + " bytes, not a flash file of " +
              std::to_string(fwcheck::kFlashBytes) + " bytes";
        ok = false;
    }
    close(fd);
    return ok;
}

int run(int argc, char **argv)
{
    CLI::App app{"Checks a programmed flash file against the images it should hold"};
    std::string flashPath, payloadPath;
    hostio::addFile(app, "flash", flashPath, "raw flash file (1024 blocks of 64 pages of 2048 + 64 bytes)")->required();
    hostio::addFile(app, "payload", payloadPath, "payload file (fwpack output) or image manifest")->required();
    bool recordedOnly = false;
    app.add_flag("--recorded-only", recordedOnly,
                 "check only the images the partition table records: an image of the payload that is not recorded "
                 "is no inconsistency (a run that reported it failed)");
    int st = hostio::parseCommandLine(app, "fwcheck", argc, argv);
    if (st >= 0)
        return st;

    std::string err;
    fwcheck::Expected exp;
    std::vector<uint8_t> flash;
    if (!loadFlash(flashPath, flash, err) || !fwcheck::loadExpected(payloadPath, exp, err)) {
        std::fprintf(stderr, "fwcheck: %s\n", err.c_str());
        return 2;
    }

    fwcheck::Report r = fwcheck::check(flash.data(), exp);
    if (!recordedOnly)
        for (const fwcheck::Image &img : exp.images)
            if (img.partition >= 0 && r.parts[img.partition].state == fwcheck::PartState::NotRecorded)
                r.findings.push_back("partition " + std::to_string(img.partition) + " " +
                                     fwcheck::kPartitionNames[img.partition] +
                                     ": not recorded, though the payload has an image for it");
    for (const std::string &l : r.lines)
        std::printf("%s\n", l.c_str());
    for (const std::string &f : r.findings)
        std::printf("inconsistent: %s\n", f.c_str());
    if (r.consistent())
        std::printf("fwcheck: consistent\n");
    else
        std::printf("fwcheck: %zu inconsistenc%s\n", r.findings.size(), r.findings.size() == 1 ? "y" : "ies");
    return r.consistent() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    return hostio::runMain("fwcheck", kExitBadInput, kExitUnwritten, [&] { return run(argc, argv); });
}
