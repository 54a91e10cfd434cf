// The image packer's manifest parser, and the layout and assembly of what it
// accepts. The input is the manifest text; it is read from a file in a
// directory of its own, next to two small data files it may name ("a.bin",
// "b.bin").
//
// The process stands for a machine with a few hundred megabytes free: an
// allocation above 256 MiB fails (std::bad_alloc from operator new), as a
// real one would, instead of stopping the fuzzer on its memory limit.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FwPayload.h"

namespace {

std::string g_dir;

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

} // namespace

extern "C" const char *__asan_default_options()
{
    return "max_allocation_size_mb=256:allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelv-manifest-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    g_dir = tmpl;
    writeFile(g_dir + "/a.bin", "0123456789");
    writeFile(g_dir + "/b.bin", std::string(3000, '\x5A'));
    std::atexit([] {
        std::remove((g_dir + "/manifest.json").c_str());
        std::remove((g_dir + "/a.bin").c_str());
        std::remove((g_dir + "/b.bin").c_str());
        rmdir(g_dir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = g_dir + "/manifest.json";
    writeFile(path, std::string((const char *)data, size));

    std::vector<fwpack::ImageSpec> images;
    std::vector<std::string> deps;
    std::string err;
    if (!fwpack::parseManifest(path, images, deps, err)) {
        if (err.empty())
            __builtin_trap();   // a refusal always says why
        return 0;
    }
    fwpack::Payload payload;
    if (!fwpack::buildPayload(images, payload, err)) {
        if (err.empty())
            __builtin_trap();
        return 0;
    }
    (void)fwpack::assemblySource(payload, "payload.fwp");
    return 0;
}
