#include "Runner.h"

#include "SimFio.h"
#include "SimNand.h"
#include "ZelvNAND_PartitionName.h"
#include "ZelvTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace runner {

namespace {

bool writeFile(const std::string &path, const void *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// An output file must be creatable before anything runs; one that does not
// exist yet is not left behind by the check.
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

int fail(const char *prog, int status, const std::string &why)
{
    std::string line = why;
    std::replace(line.begin(), line.end(), '\n', ' ');
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    std::fprintf(stderr, "%s: %s\n", prog, line.c_str());
    return status;
}

void addOptions(CLI::App &app, Options &opt)
{
    app.add_option("--nand", opt.nandPath, "flash contents, nanddump layout; created blank if missing");
    app.add_option("--record", opt.recordPath, "where to write the 68-byte result record");
    app.add_option("--transcript", opt.transcriptPath, "where to write the console transcript");
    app.add_option("--trace", opt.tracePath, "where to write the register access trace");
    app.add_flag("--quiet", opt.quiet, "do not echo the console");
    app.footer("Fault options: --bad-blocks LIST, --fail-erase BLOCK[@N], --fail-program BLOCK[:PAGE][@N],\n"
               "--bitflips BLOCK:PAGE:SECTOR:COUNT, --random-bitflips RATE, --dma-error OP_INDEX[:read|:addr],\n"
               "--power-cut N, --seed S, --write-protect (LIST: numbers and ranges, 3,10-12)");
}

int parse(const char *prog, CLI::App &app, Options &opt, int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string err;
    if (!sim::parseNandOptions(args, opt.nand, err))
        return fail(prog, 2, err);
    std::reverse(args.begin(), args.end());
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp &) {
        std::printf("%s", app.help().c_str());
        return 0;
    } catch (const CLI::ParseError &e) {
        return fail(prog, 2, e.what());
    }
    return -1;
}

std::string checkFiles(Options &opt)
{
    std::string err;
    if (!opt.nandPath.empty()) {
        if (!opt.nand.imagePath.empty() && opt.nand.imagePath != opt.nandPath)
            return "--nand and --nand-image name different files";
        opt.nand.imagePath = opt.nandPath;
    }
    if (!sim::validateNandConfig(opt.nand, err))
        return err;
    const std::string &flash = opt.nand.imagePath;
    if (!flash.empty()) {
        struct stat st;
        if (stat(flash.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode) || access(flash.c_str(), R_OK | W_OK) != 0)
                return flash + ": not a readable and writable file";
            if (uint64_t(st.st_size) != opt.nand.geometry.imageBytes())
                return flash + ": " + std::to_string(st.st_size) + " bytes, a flash image of this chip has " +
                       std::to_string(opt.nand.geometry.imageBytes());
        } else if (!canCreate(flash)) {
            return flash + ": cannot be created";
        }
    }
    for (const std::string *p : {&opt.recordPath, &opt.transcriptPath, &opt.tracePath})
        if (!p->empty() && !canCreate(*p))
            return *p + ": cannot be written";
    return "";
}

std::string prepare(sim::Soc &soc, const Options &opt)
{
    std::string err;
    if (!opt.tracePath.empty() && !soc.trace().openFile(opt.tracePath))
        return opt.tracePath + ": cannot be written";
    if (!soc.flash().configure(opt.nand, err))
        return err;
    if (!opt.quiet)
        soc.setConsoleEcho(stdout);
    return "";
}

int finish(const char *prog, sim::Soc &soc, const Options &opt, const Outcome &out)
{
    std::fflush(stdout);
    if (!opt.quiet && !soc.transcript().empty() && soc.transcript().back() != '\n')
        std::fputc('\n', stdout);
    std::fflush(stdout);

    int status = 0;
    std::string why, err;
    if (!soc.flash().chip().flush(err)) {
        status = 3;
        why = err;
    }
    soc.trace().closeFile();
    if (!opt.transcriptPath.empty() && !writeFile(opt.transcriptPath, soc.transcript().data(), soc.transcript().size())) {
        status = 3;
        why = opt.transcriptPath + ": cannot be written";
    }

    bool reached = out.end == sim::RunEnd::JumpToZero;
    bool success = false, magicOk = false;
    bool sayMsg = !out.message.empty() && out.message != sim::runEndName(out.end);
    std::fprintf(stderr, "%s: run ended: %s%s%s\n", prog, sim::runEndName(out.end), sayMsg ? ": " : "",
                 sayMsg ? out.message.c_str() : "");
    if (reached && !out.record) {
        std::fprintf(stderr, "record: none (%s)\n", out.noRecordWhy.c_str());
        std::fprintf(stderr, "verdict: FAIL\n");
    } else if (reached) {
        ZELV_FWPROG_RESULT_s rec;
        static_assert(sizeof rec == kRecordSize, "result record size");
        std::memcpy(&rec, out.record, sizeof rec);
        magicOk = success = rec.Magic == ZELV_FWPROG_RESULT_MAGIC;
        std::fprintf(stderr, "record: magic 0x%08X%s, bad-block bits 0x%08X\n", rec.Magic, magicOk ? "" : " (wrong)",
                     rec.BadBlockInfo);
        for (int i = 0; i < ZELV_NUM_FW_PARTITION; ++i) {
            if (rec.Flag[i] == 0)
                continue;
            int code = -int(rec.Flag[i] >> 24);
            if (code != 0)
                success = false;
            std::fprintf(stderr, "  %2d %-26s code %3d  length 0x%06X\n", i, ZelvNAND_PartitionName[i], code,
                         rec.Flag[i] & 0xFFFFFFu);
        }
        std::fprintf(stderr, "verdict: %s\n", success ? "SUCCESS" : "FAIL");
        if (!opt.recordPath.empty() && !writeFile(opt.recordPath, out.record, kRecordSize)) {
            status = 3;
            why = opt.recordPath + ": cannot be written";
        }
    }
    const sim::NandCounters &n = soc.flash().chip().counters();
    std::fprintf(stderr, "flash: %llu page reads, %llu page programs, %llu block erases\n", (unsigned long long)n.pageReads,
                 (unsigned long long)n.pagePrograms, (unsigned long long)n.blockErases);
    if (!out.extra.empty())
        std::fprintf(stderr, "%s\n", out.extra.c_str());

    if (status != 0)
        return fail(prog, status, why);
    if (!reached)
        return fail(prog, 3, std::string("the run did not reach the jump to address 0 (") + sim::runEndName(out.end) + ")");
    if (!success)
        return fail(prog, 1, !out.record ? "the run left no result record"
                             : !magicOk  ? "the result record's magic is wrong"
                                         : "the utility reported FAIL");
    return 0;
}

} // namespace runner
