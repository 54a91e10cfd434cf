// fwprog-host: runs the programming flow's own main, built for the host,
// against the SoC model, from the first bring-up call to the jump to address 0.
//
//   fwprog-host [--payload FILE] [--nand FILE] [--record FILE] [--transcript FILE]
//               [--trace FILE] [--quiet] [fault options of the NAND model]
//
// Exit status: 0 the run reached the jump with the SUCCESS verdict, 1 with the
// FAIL verdict, 2 bad options or files (nothing run, the flash file
// untouched), 3 the run did not reach the jump (power cut, model error, ...).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FwPayload.h"
#include "HostImages.h"
#include "HostRun.h"
#include "SimFaults.h"
#include "SimFio.h"
#include "SimNand.h"
#include "Soc.h"
#include "ZelvFwImages.h"
#include "ZelvTypes.h"

namespace {

const char *const kPartNames[ZELV_NUM_FW_PARTITION] = {
    "Bootstrap", "Partition Table", "Bootloader", "SD Firmware Update Code", "System Software", "DSP uCode",
    "System ROM Data", "Linux Kernel", "Linux Root FS", "Linux Hibernation Image", "Storage1", "Storage2",
    "Index for Video Recording", "User Settings", "Calibration Data"};

int fail(int status, const std::string &why)
{
    std::fprintf(stderr, "fwprog-host: %s\n", why.c_str());
    return status;
}

bool writeFile(const std::string &path, const void *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// An output file must be creatable before anything runs.
bool canCreate(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) && access(path.c_str(), W_OK) == 0;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fclose(f);
    std::remove(path.c_str());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The NAND model's own options (chip file, faults) first; the rest is ours.
    std::vector<std::string> args(argv + 1, argv + argc);
    sim::NandConfig cfg;
    std::string err;
    if (!sim::parseNandOptions(args, cfg, err))
        return fail(2, err);

    CLI::App app{"Runs the NAND flash programming utility against the SoC model"};
    std::string payloadPath = FWPROG_DEFAULT_PAYLOAD, nandPath, recordPath, transcriptPath, tracePath;
    bool quiet = false;
    app.add_option("--payload", payloadPath, "payload file (fwpack output)");
    app.add_option("--nand", nandPath, "flash contents, nanddump layout; created blank if missing");
    app.add_option("--record", recordPath, "where to write the 68-byte result record");
    app.add_option("--transcript", transcriptPath, "where to write the console transcript");
    app.add_option("--trace", tracePath, "where to write the register access trace");
    app.add_flag("--quiet", quiet, "do not echo the console");
    app.footer("Fault options: --bad-blocks LIST, --fail-erase BLOCK[@N], --fail-program BLOCK[:PAGE][@N],\n"
               "--bitflips BLOCK:PAGE:SECTOR:COUNT, --random-bitflips RATE, --dma-error OP_INDEX,\n"
               "--power-cut N, --seed S, --write-protect (LIST: numbers and ranges, 3,10-12)");
    std::reverse(args.begin(), args.end());
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        return fail(2, e.what());
    }

    // Everything is checked before the flash file is opened.
    fwpack::Payload payload;
    if (!fwpack::readPayloadFile(payloadPath, payload, err))
        return fail(2, err);
    if (!nandPath.empty()) {
        if (!cfg.imagePath.empty() && cfg.imagePath != nandPath)
            return fail(2, "--nand and --nand-image name different files");
        cfg.imagePath = nandPath;
    }
    if (!sim::validateNandConfig(cfg, err))
        return fail(2, err);
    if (!cfg.imagePath.empty()) {
        struct stat st;
        if (stat(cfg.imagePath.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode) || access(cfg.imagePath.c_str(), R_OK | W_OK) != 0)
                return fail(2, cfg.imagePath + ": not a readable and writable file");
            if (uint64_t(st.st_size) != cfg.geometry.imageBytes())
                return fail(2, cfg.imagePath + ": " + std::to_string(st.st_size) + " bytes, a flash image of this chip has " +
                                   std::to_string(cfg.geometry.imageBytes()));
        }
    }
    for (const std::string *p : {&recordPath, &transcriptPath})
        if (!p->empty() && !canCreate(*p))
            return fail(2, *p + ": cannot be written");

    sim::HostMemory mem;
    sim::Soc soc(mem);
    if (!tracePath.empty() && !soc.trace().openFile(tracePath))
        return fail(2, tracePath + ": cannot be written");
    if (!soc.flash().configure(cfg, err))
        return fail(2, err);
    if (!quiet)
        soc.setConsoleEcho(stdout);
    soc.setAccessBudget(20000000000ull);

    zelvhost::ImageRange ranges[zelvhost::IMG_COUNT];
    for (int i = 0; i < zelvhost::IMG_COUNT; ++i)
        ranges[i] = {payload.slots[i].present, payload.slots[i].begin, payload.slots[i].end};
    zelvhost::LoadedImages images(payload.bytes.data(), payload.bytes.size(), ranges);
    images.install();
    std::memset(zelvhost::resultArea(), 0, zelvhost::kResultSize);

    sim::RunEnd end = zelvhost::run(soc, [] { ZelvFwprog_Main(); });
    std::fflush(stdout);
    if (!quiet && !soc.transcript().empty() && soc.transcript().back() != '\n')
        std::fputc('\n', stdout);

    int status = 0;
    std::string why;
    if (!soc.flash().chip().flush(err)) {
        status = 3;
        why = err;
    }
    soc.trace().closeFile();
    if (!transcriptPath.empty() && !writeFile(transcriptPath, soc.transcript().data(), soc.transcript().size())) {
        status = 3;
        why = transcriptPath + ": cannot be written";
    }

    ZELV_FWPROG_RESULT_s rec;
    std::memcpy(&rec, zelvhost::resultArea(), sizeof rec);
    const sim::NandCounters &n = soc.flash().chip().counters();
    bool reached = end == sim::RunEnd::JumpToZero;
    bool success = true;
    const std::string &msg = soc.endMessage();
    bool sayMsg = !msg.empty() && msg != sim::runEndName(end);
    std::fprintf(stderr, "fwprog-host: run ended: %s%s%s\n", sim::runEndName(end), sayMsg ? ": " : "", sayMsg ? msg.c_str() : "");
    if (reached) {
        std::fprintf(stderr, "record: magic 0x%08X%s, bad-block bits 0x%08X\n", rec.Magic,
                     rec.Magic == ZELV_FWPROG_RESULT_MAGIC ? "" : " (wrong)", rec.BadBlockInfo);
        for (int i = 0; i < ZELV_NUM_FW_PARTITION; ++i) {
            if (rec.Flag[i] == 0)
                continue;
            int code = -int(rec.Flag[i] >> 24);
            if (code != 0)
                success = false;
            std::fprintf(stderr, "  %2d %-26s code %3d  length 0x%06X\n", i, kPartNames[i], code, rec.Flag[i] & 0xFFFFFFu);
        }
        std::fprintf(stderr, "verdict: %s\n", success ? "SUCCESS" : "FAIL");
        if (!recordPath.empty() && !writeFile(recordPath, zelvhost::resultArea(), zelvhost::kResultSize)) {
            status = 3;
            why = recordPath + ": cannot be written";
        }
    }
    std::fprintf(stderr, "flash: %llu page reads, %llu page programs, %llu block erases\n",
                 (unsigned long long)n.pageReads, (unsigned long long)n.pagePrograms, (unsigned long long)n.blockErases);

    if (status != 0)
        return fail(status, why);
    if (!reached)
        return fail(3, std::string("the run did not reach the jump to address 0 (") + sim::runEndName(end) + ")");
    if (!success)
        return fail(1, "the utility reported FAIL");
    return 0;
}
