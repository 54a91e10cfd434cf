// The reference job in the host build with the host's own memory pushed into
// the peripheral windows of the firmware's address map: everything the host
// leaves free lies in those windows, so every mapping, heap block and thread
// stack made from then on lands in one. The firmware must not notice: its
// record, console and flash equal the emulated target image's.
#include <gtest/gtest.h>

#include "EmuTestSupport.h"
#include "FwprogRig.h"
#include "HostDma.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace {

struct Range {
    uint64_t base, end;   // [base, end)
};

// The peripheral windows of the address map.
const Range kWindows[] = {{0xE0000000u, 0xE8000000u},
                          {0xE8000000u, 0xE9000000u},
                          {0xEC000000u, 0xED000000u},
                          {0xEF000000u, 0xEF020000u},
                          {0xF0000000u, 0xF0100000u}};

bool inWindow(const void *p)
{
    uint64_t a = reinterpret_cast<uintptr_t>(p);
    for (const Range &w : kWindows)
        if (a >= w.base && a < w.end)
            return true;
    return false;
}

std::vector<Range> mappings()
{
    std::vector<Range> out;
    std::ifstream in("/proc/self/maps");
    std::string line;
    while (std::getline(in, line)) {
        unsigned long a = 0, b = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &a, &b) == 2)
            out.push_back({a, b});
    }
    return out;
}

bool mapNone(uint64_t a, uint64_t b)
{
    void *want = reinterpret_cast<void *>(uintptr_t(a));
    void *p = mmap(want, size_t(b - a), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != want && p != MAP_FAILED)
        munmap(p, size_t(b - a));
    return p == want;
}

// Maps every free page of the address space outside the windows, except the
// stretch below the main stack that it grows into. Returns what it mapped.
std::vector<Range> fillOutsideWindows()
{
    uint64_t low = 0x10000;
    if (FILE *f = std::fopen("/proc/sys/vm/mmap_min_addr", "r")) {
        unsigned long v = 0;
        if (std::fscanf(f, "%lu", &v) == 1)
            low = std::max<uint64_t>(v, 0x1000);
        std::fclose(f);
    }
    uint64_t stackLow = 0xFFFFF000u;
    std::ifstream in("/proc/self/maps");
    std::string line;
    while (std::getline(in, line))
        if (line.find("[stack]") != std::string::npos)
            stackLow = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
    std::vector<Range> keep(std::begin(kWindows), std::end(kWindows));   // in rising order
    keep.push_back({stackLow - (16u << 20), 0x100000000ull});

    std::vector<Range> mapped;
    auto mapGap = [&](uint64_t a, uint64_t b) {
        for (const Range &k : keep) {
            if (k.end <= a || k.base >= b)
                continue;
            if (k.base > a && mapNone(a, k.base))
                mapped.push_back({a, k.base});
            a = std::max(a, k.end);
        }
        if (a < b && mapNone(a, b))
            mapped.push_back({a, b});
    };
    uint64_t at = low;
    for (const Range &u : mappings()) {
        if (u.base > at)
            mapGap(at, u.base);
        at = std::max(at, u.end);
    }
    if (at < stackLow)
        mapGap(at, stackLow);
    return mapped;
}

} // namespace

TEST(HostLayout, ReferenceJobWithTheHostsMemoryInThePeripheralWindows)
{
    const std::string image = emutest::targetImage("fwprog", ".bin");
    if (!emutest::fileExists(image))
        GTEST_SKIP() << image << " is not built";
    std::string dir = emutest::scratchDir("host-layout");
    emutest::ToolRun emu = emutest::runEmu({"--quiet", "--nand", dir + "/emu.nand", "--record", dir + "/emu.rec",
                                            "--transcript", dir + "/emu.txt", "--image", image});
    ASSERT_EQ(emu.status, 0) << emu.err;

    sim::NandConfig cfg;
    cfg.imagePath = dir + "/host.nand";
    fwtest::Rig rig(cfg);
    fwpack::Payload payload = fwtest::referencePayload();

    // Large heap blocks always get a mapping of their own (no threshold that
    // rises as blocks are freed), so that the probe below says where the
    // heap goes now, not where it went before.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::vector<Range> filled = fillOutsideWindows();
    ASSERT_FALSE(filled.empty());
    // What the host hands out now lies in the windows: mappings, heap blocks
    // and, below, the stack of a new thread.
    void *small = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void *large = mmap(nullptr, 4u << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void *heap = std::malloc(1u << 20);
    const bool probesInWindows = inWindow(small) && inWindow(large) && inWindow(heap);
    munmap(small, 4096);
    munmap(large, 4u << 20);
    std::free(heap);

    sim::RunEnd end = sim::RunEnd::None;
    bool stackInWindow = false, loaded = false;
    std::thread job([&] {
        int local = 0;
        stackInWindow = inWindow(&local);
        std::unique_ptr<zelvhost::LoadedImages> images = fwtest::load(payload);
        loaded = images->ok();
        end = rig.runMain();
        fwtest::clearImages();
    });
    job.join();
    for (const Range &r : filled)
        munmap(reinterpret_cast<void *>(uintptr_t(r.base)), size_t(r.end - r.base));

    EXPECT_TRUE(probesInWindows);
    EXPECT_TRUE(stackInWindow);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(end, sim::RunEnd::JumpToZero) << rig.soc.endMessage();
    std::string err;
    ASSERT_TRUE(rig.chip().flush(err)) << err;
    ZELV_FWPROG_RESULT_s rec = rig.record();
    std::vector<uint8_t> record(reinterpret_cast<uint8_t *>(&rec), reinterpret_cast<uint8_t *>(&rec) + sizeof rec);
    EXPECT_EQ(record, emutest::readFile(dir + "/emu.rec"));
    EXPECT_TRUE(rig.soc.transcript() == emutest::readText(dir + "/emu.txt")) << rig.soc.transcript();
    EXPECT_TRUE(emutest::readFile(dir + "/host.nand") == emutest::readFile(dir + "/emu.nand")) << "flash files differ";
    std::filesystem::remove_all(dir);
}
