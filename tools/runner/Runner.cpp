#include "Runner.h"

#include "SimFio.h"
#include "SimNand.h"
#include "ZelvNAND_PartitionName.h"
#include "ZelvTypes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace runner {

namespace {

const std::chrono::steady_clock::time_point g_started = std::chrono::steady_clock::now();

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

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

void addOptions(CLI::App &app, Options &opt, bool cpuTimeCounted)
{
    opt.cpuTimeCounted = cpuTimeCounted;
    const char *statsHelp = cpuTimeCounted
        ? "print modeled time by cause (array, bus, console, CPU at the Cortex clock, one cycle per instruction), "
          "flash operation counts, instructions executed and wall time"
        : "print modeled time by cause (array, bus, console; the firmware's own CPU time counts as zero in the "
          "host build), flash operation counts and wall time";
    app.add_option("--nand", opt.nandPath, "flash contents, nanddump layout; created blank if missing");
    app.add_option("--record", opt.recordPath, "where to write the 68-byte result record");
    app.add_option("--transcript", opt.transcriptPath, "where to write the console transcript");
    app.add_option("--trace", opt.tracePath, "where to write the register access trace");
    app.add_flag("--quiet", opt.quiet, "do not echo the console");
    app.add_flag("--stats", opt.stats, statsHelp);
    app.add_option("--stats-json", opt.statsJsonPath, "write the statistics of --stats to this file as JSON");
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
    for (const std::string *p : {&opt.recordPath, &opt.transcriptPath, &opt.tracePath, &opt.statsJsonPath})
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

Stats collectStats(const char *prog, sim::Soc &soc, const Options &opt, const Outcome &out)
{
    Stats s;
    s.runner = prog;
    s.modeledPs = soc.clock().now();
    for (int c = 0; c < sim::kTimeCauses; ++c)
        s.causePs[c] = soc.clock().spent(static_cast<sim::TimeCause>(c));
    s.cpuTimeCounted = opt.cpuTimeCounted;
    const sim::NandCounters &n = soc.flash().chip().counters();
    s.pageReads = n.pageReads;
    s.pagePrograms = n.pagePrograms;
    s.blockErases = n.blockErases;
    s.lastWriteConsoleBytes = n.lastWriteConsoleBytes;
    s.instructions = out.instructions;
    s.wallSeconds = seconds(std::chrono::steady_clock::now() - g_started);
    s.runWallSeconds = seconds(out.runWall);
    const sim::NandArrayTimes &t = soc.flash().chip().geometry().times;
    s.pageReadNs = t.pageReadNs;
    s.pageProgramNs = t.pageProgramNs;
    s.blockEraseNs = t.blockEraseNs;
    s.busBytes = soc.flash().busBytes();
    s.busDataPs = soc.flash().busDataPs();
    s.consoleChars = soc.uart0().bytesSent();
    s.consoleLinePs = soc.uart0().linePs();
    return s;
}

std::string formatStats(const Stats &s)
{
    auto sec = [](uint64_t ps) { return double(ps) / double(sim::kPsPerSecond); };
    char buf[512];
    std::string t;
    std::snprintf(buf, sizeof buf, "modeled time: %.6f s (array %.6f s, bus %.6f s, console %.6f s, cpu %.6f s%s)\n",
                  sec(s.modeledPs), sec(s.causePs[int(sim::TimeCause::Array)]), sec(s.causePs[int(sim::TimeCause::Bus)]),
                  sec(s.causePs[int(sim::TimeCause::Console)]), sec(s.causePs[int(sim::TimeCause::Cpu)]),
                  s.cpuTimeCounted ? ", one cycle per instruction" : ": the host build counts the firmware's own time as zero");
    t += buf;
    std::snprintf(buf, sizeof buf, "flash operations: %" PRIu64 " page reads, %" PRIu64 " page programs, %" PRIu64 " block erases\n",
                  s.pageReads, s.pagePrograms, s.blockErases);
    t += buf;
    if (s.instructions) {
        std::snprintf(buf, sizeof buf, "instructions: %" PRIu64 " (%.1f million per second of run wall time)\n", *s.instructions,
                      s.runWallSeconds > 0 ? double(*s.instructions) / s.runWallSeconds / 1e6 : 0.0);
        t += buf;
    }
    std::snprintf(buf, sizeof buf, "wall time: %.3f s (run %.3f s)\n", s.wallSeconds, s.runWallSeconds);
    t += buf;
    return t;
}

std::string statsJson(const Stats &s)
{
    nlohmann::ordered_json j;
    j["runner"] = s.runner;
    j["modeled_time_ps"] = {{"total", s.modeledPs},
                            {"array", s.causePs[int(sim::TimeCause::Array)]},
                            {"bus", s.causePs[int(sim::TimeCause::Bus)]},
                            {"console", s.causePs[int(sim::TimeCause::Console)]},
                            {"cpu", s.causePs[int(sim::TimeCause::Cpu)]}};
    j["cpu_time_counted"] = s.cpuTimeCounted;
    j["flash"] = {{"page_reads", s.pageReads},
                  {"page_programs", s.pagePrograms},
                  {"block_erases", s.blockErases},
                  {"last_write_at_console_byte", s.lastWriteConsoleBytes}};
    j["instructions"] = s.instructions ? nlohmann::ordered_json(*s.instructions) : nlohmann::ordered_json(nullptr);
    j["wall_time_s"] = s.wallSeconds;
    j["run_wall_time_s"] = s.runWallSeconds;
    j["work"] = {{"page_read_ns", s.pageReadNs},
                 {"page_program_ns", s.pageProgramNs},
                 {"block_erase_ns", s.blockEraseNs},
                 {"bus_bytes", s.busBytes},
                 {"bus_data_ps", s.busDataPs},
                 {"console_chars", s.consoleChars},
                 {"console_line_ps", s.consoleLinePs}};
    return j.dump(2) + "\n";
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
    if (opt.stats || !opt.statsJsonPath.empty()) {
        Stats st = collectStats(prog, soc, opt, out);
        if (opt.stats)
            std::fputs(formatStats(st).c_str(), stderr);
        if (!opt.statsJsonPath.empty()) {
            std::string doc = statsJson(st);
            if (!writeFile(opt.statsJsonPath, doc.data(), doc.size())) {
                status = 3;
                why = opt.statsJsonPath + ": cannot be written";
            }
        }
    }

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
