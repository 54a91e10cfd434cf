// fwpack: turns an image manifest into the utility's payload.
//
//   fwpack MANIFEST --payload OUT.fwp [--asm OUT.S] [--depfile OUT.d]
//
// Exit status: 0 done; 2 bad command line or bad manifest (one line on
// standard error naming the manifest entry, no output file left); 1 an output
// file could not be written.
#include "FwPayload.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::vector<std::string> g_temps;

void removeTemps()
{
    for (const std::string &t : g_temps)
        std::remove(t.c_str());
    g_temps.clear();
}

std::string tempFor(const std::string &path)
{
    std::string t = path + ".tmp" + std::to_string(getpid());
    g_temps.push_back(t);
    return t;
}

bool writeText(const std::string &path, const std::string &text, std::string &err)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        err = path + ": cannot be written";
        return false;
    }
    return true;
}

std::string depEscape(const std::string &s)
{
    std::string r;
    for (char c : s) {
        if (c == ' ' || c == '#' || c == '\\')
            r += '\\';
        if (c == '$')
            r += '$';
        r += c;
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"Packs the utility's embedded images from a JSON manifest"};
    std::string manifest, payloadOut, asmOut, depOut;
    app.add_option("manifest", manifest, "JSON image manifest")->required();
    app.add_option("--payload", payloadOut, "payload file to write (loaded by the host runner)")->required();
    app.add_option("--asm", asmOut, "assembly file to write (linked into the target image's .fwdata)");
    app.add_option("--depfile", depOut, "make-style dependency file to write (manifest and data files)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::fprintf(stderr, "fwpack: %s\n", e.what());
        return 2;
    }

    std::vector<fwpack::ImageSpec> images;
    std::vector<std::string> deps;
    std::string err;
    fwpack::Payload payload;
    if (!fwpack::parseManifest(manifest, images, deps, err) || !fwpack::buildPayload(images, payload, err)) {
        // Outputs of an earlier run would pass for this manifest's: remove them.
        for (const std::string *p : {&payloadOut, &asmOut, &depOut})
            if (!p->empty())
                std::remove(p->c_str());
        std::fprintf(stderr, "fwpack: %s\n", err.c_str());
        return 2;
    }

    // Every output is written under a temporary name and renamed only when
    // all of them are complete, so a failure leaves none behind.
    struct Out { std::string tmp, path; };
    std::vector<Out> outs;
    bool ok = true;
    std::string tmp = tempFor(payloadOut);
    ok = fwpack::writePayloadFile(tmp, payload, err);
    outs.push_back({tmp, payloadOut});
    if (ok && !asmOut.empty()) {
        tmp = tempFor(asmOut);
        ok = writeText(tmp, fwpack::assemblySource(payload, payloadOut), err);
        outs.push_back({tmp, asmOut});
    }
    if (ok && !depOut.empty()) {
        std::string d;
        for (const Out &o : outs)
            d += depEscape(o.path) + " ";
        d += ":";
        d += " " + depEscape(manifest);
        for (const std::string &f : deps)
            d += " " + depEscape(f);
        d += "\n";
        tmp = tempFor(depOut);
        ok = writeText(tmp, d, err);
        outs.push_back({tmp, depOut});
    }
    for (const Out &o : outs) {
        if (!ok)
            break;
        std::remove(o.path.c_str());
        if (std::rename(o.tmp.c_str(), o.path.c_str()) != 0) {
            err = o.path + ": cannot be written";
            ok = false;
        }
    }
    if (!ok) {
        for (const Out &o : outs)
            std::remove(o.path.c_str());
        removeTemps();
        std::fprintf(stderr, "fwpack: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
