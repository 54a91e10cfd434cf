// fwprog-host: runs the programming flow's own main, built for the host,
// against the SoC model, from the first bring-up call to the jump to address 0.
//
//   fwprog-host [--payload FILE] [--nand FILE] [--record FILE] [--transcript FILE]
//               [--trace FILE] [--quiet] [--stats] [--stats-json FILE]
//               [fault options of the NAND model]
//
// The firmware runs natively here, so its own work takes no modeled time:
// only the flash and the console move the model's clock.
//
// Options, checks, summary and exit status are the emulator runner's: see
// Runner.h.
#include "CommandLine.h"
#include "FwPayload.h"
#include "HostDma.h"
#include "HostImages.h"
#include "HostRun.h"
#include "ProgramEnd.h"
#include "Runner.h"
#include "Soc.h"
#include "ZelvFwImages.h"

#include <cstring>
#include <string>

namespace {
constexpr const char *kProg = "fwprog-host";

int run(int argc, char **argv)
{
    CLI::App app{"Runs the NAND flash programming utility against the SoC model", kProg};
    runner::Options opt;
    std::string payloadPath = FWPROG_DEFAULT_PAYLOAD;
    hostio::addFile(app, "--payload", payloadPath, "payload file (fwpack output)");
    runner::addOptions(app, opt, false);
    int st = runner::parse(kProg, app, opt, argc, argv);
    if (st >= 0)
        return st;

    // Everything is checked before the flash file is opened.
    std::string err;
    fwpack::Payload payload;
    if (!fwpack::readPayloadFile(payloadPath, payload, err))
        return runner::fail(kProg, 2, err);
    st = runner::checkFiles(kProg, opt, {{"--payload", payloadPath}});
    if (st >= 0)
        return st;

    // The images go where the firmware's DMA reaches them (HostDma.h).
    zelvhost::ImageRange ranges[zelvhost::IMG_COUNT];
    for (int i = 0; i < zelvhost::IMG_COUNT; ++i)
        ranges[i] = {payload.slots[i].present, payload.slots[i].begin, payload.slots[i].end};
    zelvhost::LoadedImages images(payload.bytes.data(), payload.bytes.size(), ranges);
    if (!images.ok())
        return runner::fail(kProg, 2, hostio::printableName(payloadPath) + ": " + std::to_string(payload.bytes.size()) +
                                          " bytes of images do not fit the host's DMA arena of " +
                                          std::to_string(zelvhost::arenaSpan().size) + " bytes");
    images.install();
    std::memset(zelvhost::resultArea(), 0, zelvhost::kResultSize);

    sim::HostMemory mem;
    sim::Soc soc(mem);
    err = runner::prepare(soc, opt);
    if (!err.empty())
        return runner::fail(kProg, 2, err);
    soc.setAccessBudget(20000000000ull);

    runner::Outcome out;
    auto started = std::chrono::steady_clock::now();
    out.end = zelvhost::run(soc, [] { ZelvFwprog_Main(); });
    out.runWall = std::chrono::steady_clock::now() - started;
    out.message = soc.endMessage();
    out.record = static_cast<const uint8_t *>(zelvhost::resultArea());
    return runner::finish(kProg, soc, opt, out);
}

} // namespace

int main(int argc, char **argv)
{
    return hostio::runMain(kProg, runner::kExitNoEnd, runner::kExitWriteFailed, [&] { return run(argc, argv); });
}
