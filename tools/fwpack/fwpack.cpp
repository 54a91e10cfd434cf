// fwpack: turns an image manifest into the utility's payload.
//
//   fwpack MANIFEST --payload OUT.fwp [--asm OUT.S] [--depfile OUT.d]
//
// Exit status: 0 done; 2 bad command line, bad manifest, an output that names
// the manifest, a data file or another output, a name make cannot read back
// from the dependency file, or an output that cannot be created, out of
// memory (one line on standard error, no file touched); 1 an output file, or
// standard output, could not be written (the file and the reason named, none
// of the outputs left half-written).
#include "FwPayload.h"
#include "HostFiles.h"

#include "CommandLine.h"
#include "ProgramEnd.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

namespace {

// Exit statuses besides 0 done.
constexpr int kExitUnwritten = 1, kExitBadInput = 2;

int run(int argc, char **argv)
{
    CLI::App app{"Packs the utility's embedded images from a JSON manifest"};
    std::string manifest, payloadOut, asmOut, depOut;
    hostio::addFile(app, "manifest", manifest, "JSON image manifest")->required();
    hostio::addFile(app, "--payload", payloadOut, "payload file to write (loaded by the host runner)")->required();
    hostio::addFile(app, "--asm", asmOut, "assembly file to write (linked into the target image's .fwdata)");
    hostio::addFile(app, "--depfile", depOut, "make-style dependency file to write (manifest and data files)");
    int st = hostio::parseCommandLine(app, "fwpack", argc, argv);
    if (st >= 0)
        return st;

    std::vector<hostio::Named> outputs = {{"--payload", payloadOut}, {"--asm", asmOut}, {"--depfile", depOut}};
    std::string err = hostio::checkClashes({{"MANIFEST", manifest}}, outputs);
    std::vector<fwpack::ImageSpec> images;
    std::vector<std::string> deps;
    fwpack::Payload payload;
    if (err.empty() && (!fwpack::parseManifest(manifest, images, deps, err) || !fwpack::buildPayload(images, payload, err)))
        err = err.empty() ? "bad manifest" : err;
    if (err.empty()) {
        // The data files the manifest names are inputs too.
        std::vector<hostio::Named> inputs = {{"MANIFEST", manifest}};
        for (const std::string &d : deps)
            inputs.push_back({"data file", d});
        err = hostio::checkClashes(inputs, outputs);
    }
    std::string depRule;
    if (err.empty() && !depOut.empty()) {
        std::vector<std::string> targets = {payloadOut}, prerequisites = {manifest};
        if (!asmOut.empty())
            targets.push_back(asmOut);
        prerequisites.insert(prerequisites.end(), deps.begin(), deps.end());
        if (!fwpack::dependencyRule(targets, prerequisites, depRule, err))
            err = "--depfile: " + err;
    }
    if (!err.empty()) {
        std::fprintf(stderr, "fwpack: %s\n", err.c_str());
        return 2;
    }

    // Every output is written under a temporary name and put in place only
    // when all of them are complete, so a failure leaves none behind.
    hostio::installCleanupOnSignals();
    hostio::OutputFile payloadFile, asmFile, depFile;
    bool ok = payloadFile.open(payloadOut, err) && (asmOut.empty() || asmFile.open(asmOut, err)) &&
              (depOut.empty() || depFile.open(depOut, err));
    if (!ok) {
        std::fprintf(stderr, "fwpack: %s\n", err.c_str());
        return 2;
    }
    ok = fwpack::writePayloadFile(payloadFile, payload, err);
    if (ok && !asmOut.empty()) {
        std::string text = fwpack::assemblySource(payload, payloadOut);
        ok = asmFile.write(text.data(), text.size(), err);
    }
    if (ok && !depOut.empty())
        ok = depFile.write(depRule.data(), depRule.size(), err);
    {
        hostio::SignalHold hold;
        ok = ok && payloadFile.commit(err) && (asmOut.empty() || asmFile.commit(err)) &&
             (depOut.empty() || depFile.commit(err));
    }
    if (!ok) {
        // What an earlier run left at the outputs this one did not put in
        // place goes too: no payload, assembly or dependency file of another
        // run passes for this one's.
        payloadFile.removeOld();
        asmFile.removeOld();
        depFile.removeOld();
        std::fprintf(stderr, "fwpack: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return hostio::runMain("fwpack", kExitBadInput, kExitUnwritten, [&] { return run(argc, argv); });
}
