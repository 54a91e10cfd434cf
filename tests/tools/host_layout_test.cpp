// The reference job in the host build with the host's own memory pushed into
// the peripheral windows of the firmware's address map: every free page of
// the address space is mapped but the windows (so that every mapping, heap
// block and thread stack made from then on lands in one), or but one window
// and a stretch of plain memory below them (so that the small ones land in
// that window, the 0xEF000000 one that the map moves among them). The
// firmware must not notice: its record, console and flash equal the emulated
// target image's.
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
#include <pthread.h>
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

// In a window of the address map that is among the ranges given.
bool inWindow(const void *p, const std::vector<Range> &among)
{
    uint64_t a = reinterpret_cast<uintptr_t>(p);
    for (const Range &w : kWindows)
        for (const Range &r : among)
            if (r.base == w.base && a >= w.base && a < w.end)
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

// Maps every free page of the address space outside the ranges to keep (in
// rising order) and the stretch below the main stack that it grows into.
// Returns what it mapped.
std::vector<Range> fillOutside(std::vector<Range> keep)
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

struct Layout {
    const char *name;
    std::vector<Range> free;   // in rising order
    bool onlyWindows;          // nothing but windows is free
};

void PrintTo(const Layout &l, std::ostream *os) { *os << l.name; }

class HostLayout : public ::testing::TestWithParam<Layout> {};

// Plain memory for what does not fit a small window: below the DMA arena.
constexpr Range kPlain = {0x90000000u, 0xA0000000u};

} // namespace

TEST_P(HostLayout, ReferenceJobWithTheHostsMemoryInThePeripheralWindows)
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
    const Layout &layout = GetParam();
    std::vector<Range> filled = fillOutside(layout.free);
    ASSERT_FALSE(filled.empty());
    // What the host hands out now lies in the first window that fits it:
    // small mappings, and the 64 KiB stack of the job's thread below; with
    // nothing but windows free, large mappings and heap blocks too.
    void *small = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void *large = mmap(nullptr, 4u << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void *heap = std::malloc(1u << 20);
    const bool smallInWindow = inWindow(small, layout.free),
               bulkInWindows = inWindow(large, layout.free) && inWindow(heap, layout.free);
    munmap(small, 4096);
    munmap(large, 4u << 20);
    std::free(heap);

    sim::RunEnd end = sim::RunEnd::None;
    bool stackInWindow = false, loaded = false;
    auto body = [&] {
        int local = 0;
        stackInWindow = inWindow(&local, layout.free);
        std::unique_ptr<zelvhost::LoadedImages> images = fwtest::load(payload);
        loaded = images->ok();
        end = rig.runMain();
        fwtest::clearImages();
    };
    // The thread's stack as the host places a mapping of its size (and not
    // one the thread library kept from an earlier thread).
    const size_t stackSize = 64u << 10;
    void *stack = mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    ASSERT_NE(stack, MAP_FAILED);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, stackSize);
    pthread_t job;
    const bool started = pthread_create(&job, &attr, [](void *f) -> void * {
                             (*static_cast<decltype(body) *>(f))();
                             return nullptr;
                         }, &body) == 0;
    if (started)
        pthread_join(job, nullptr);
    pthread_attr_destroy(&attr);
    munmap(stack, stackSize);
    for (const Range &r : filled)
        munmap(reinterpret_cast<void *>(uintptr_t(r.base)), size_t(r.end - r.base));

    ASSERT_TRUE(started);
    EXPECT_TRUE(smallInWindow);
    EXPECT_TRUE(stackInWindow);
    if (layout.onlyWindows) {
        EXPECT_TRUE(bulkInWindows);
    }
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

INSTANTIATE_TEST_SUITE_P(
    Layouts, HostLayout,
    ::testing::Values(Layout{"only_windows", std::vector<Range>(std::begin(kWindows), std::end(kWindows)), true},
                      Layout{"window_E0000000", {kPlain, kWindows[0]}, false},
                      Layout{"window_E8000000", {kPlain, kWindows[1]}, false},
                      Layout{"window_EC000000", {kPlain, kWindows[2]}, false},
                      Layout{"window_EF000000", {kPlain, kWindows[3]}, false},
                      Layout{"window_F0000000", {kPlain, kWindows[4]}, false}),
    [](const ::testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });
