// Where the host build keeps what the firmware hands to DMA, and what the
// model does with a bus address outside it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <link.h>
#include <sstream>
#include <string>
#include <vector>

#include "FlashFixture.h"
#include "FwprogImages.h"
#include "HostDma.h"
#include "ZelvFwImages.h"
#include "ZelvNAND_AFND1G08U3.h"
#include "ZelvRTSL_DMA.h"
#include "ZelvRTSL_MMU.h"

namespace {

uint32_t addrOf(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// One page of the program's constants: read-only to the host.
alignas(32) const uint8_t kConstPage[2048] = {0x5A, 0xA5, 0x3C};

// An address the address map leaves as it is and that lies in memory the
// model knows, for n bytes.
::testing::AssertionResult reachable(const void *p, size_t n)
{
    const uint32_t a = addrOf(p), last = a + uint32_t(n) - 1;
    if (ZelvRTSL_MmuVirtToPhys(a) != a || ZelvRTSL_MmuVirtToPhys(last) != last)
        return ::testing::AssertionFailure() << "0x" << std::hex << a << " is translated by the address map";
    if (last >= zelvhost::kDmaLimit)
        return ::testing::AssertionFailure() << "0x" << std::hex << last << " lies at or above the DMA limit";
    if (!sim::HostMemory::known(a, n))
        return ::testing::AssertionFailure() << "0x" << std::hex << a << " is not DMA memory to the model";
    return ::testing::AssertionSuccess();
}

} // namespace

// The firmware's globals, its stack, the payload and the arena's blocks.
TEST(HostDma, EverythingTheFirmwareHandsToDmaIsReachable)
{
    const zelvhost::Span arena = zelvhost::arenaSpan();
    EXPECT_GT(arena.size, 0u);
    EXPECT_LE(uint64_t(arena.base) + arena.size, zelvhost::kDmaLimit);

    EXPECT_TRUE(reachable(ZelvRTSL_FioGetNandBuf(), ZELV_FIO_NAND_BUF_SIZE));
    EXPECT_TRUE(reachable(&ZelvRTSL_DmaCtrl, sizeof ZelvRTSL_DmaCtrl));

    FlashFixture f;
    alignas(32) UINT8 onCallerStack[64];
    uint32_t local = 0;
    ASSERT_EQ(f.run([&] {
                  alignas(32) UINT8 onFirmwareStack[4096];
                  local = addrOf(onFirmwareStack);
                  EXPECT_TRUE(reachable(onFirmwareStack, sizeof onFirmwareStack));
              }),
              sim::RunEnd::None);
    EXPECT_GE(local, arena.base);
    EXPECT_LT(local, arena.base + arena.size);
    EXPECT_NE(local / 65536, addrOf(onCallerStack) / 65536) << "the body ran on the caller's stack";

    std::unique_ptr<zelvhost::LoadedImages> images = fwtest::load(fwtest::referencePayload());
    ASSERT_TRUE(images->ok());
    EXPECT_EQ(addrOf(images->base()) % 2048, 0u);
    EXPECT_TRUE(reachable(images->base(), images->size()));
    fwtest::clearImages();
}

// A block is exactly what was asked for, aligned, and known to the model
// from its allocation to its release, not a byte more.
TEST(HostDma, BlocksAreKnownForTheirBytesAndLifetime)
{
    const struct {
        size_t size, align;
    } cases[] = {{1, 32}, {100, 4}, {2048, 2048}, {4096, 32}, {139264, 32}, {4097, 4096}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes aligned to " + std::to_string(c.align));
        void *p = zelvhost::dmaAlloc(c.size, c.align);
        ASSERT_NE(p, nullptr);
        const uint32_t a = addrOf(p);
        EXPECT_EQ(a % c.align, 0u);
        EXPECT_LT((a + c.size + c.align - 1) % 4096, c.align) << "the block does not end where its pages end";
        EXPECT_EQ(static_cast<uint8_t *>(p)[c.size - 1], 0);
        EXPECT_TRUE(reachable(p, c.size));
        EXPECT_FALSE(sim::HostMemory::known(a, c.size + 1));
        EXPECT_FALSE(sim::HostMemory::known(a - 1, 1));
        zelvhost::dmaFree(p);
        EXPECT_FALSE(sim::HostMemory::known(a, 1));
    }
    EXPECT_EQ(zelvhost::dmaAlloc(1, 3), nullptr);
    EXPECT_EQ(zelvhost::dmaAlloc(size_t(zelvhost::arenaSpan().size) + 1), nullptr);
}

// The model refuses a transfer whose buffer lies outside the memory it
// knows, or a read into the program's read-only memory, as a model error
// naming the bus address that refused and the trace position, instead of
// reading or writing whatever lies there. Of a read's main and spare targets,
// only the one that refuses is named.
TEST(HostDma, ModelRefusesAnUnknownBusAddress)
{
    void *heap = std::aligned_alloc(32, 4096);
    ASSERT_NE(heap, nullptr);
    // The firmware's stack is taken from the arena at the first run: take it
    // now, so that nothing reuses the freed block's pages below.
    {
        FlashFixture warm;
        ASSERT_EQ(warm.run([] {}), sim::RunEnd::None);
    }
    void *freed = zelvhost::dmaAlloc(4096);
    zelvhost::dmaFree(freed);
    zelvhost::DmaBuffer mainOk(2048), spareOk(64);
    std::unique_ptr<zelvhost::LoadedImages> payload = fwtest::load({fwtest::image(fwpack::BST, 2048)});
    ASSERT_TRUE(payload->ok());
    const uint32_t payloadAt = addrOf(payload->base());
    const std::vector<uint8_t> payloadBytes(payload->base(), payload->base() + payload->size());
    const uint32_t codePage = addrOf(reinterpret_cast<const void *>(&addrOf)) & ~4095u;
    const struct {
        const char *what;
        uint32_t cpu, bus;   // the main buffer's CPU address and the bus address the firmware gives for it
        uint32_t spare;      // the spare buffer (0: none, the driver's own)
        bool program;
        uint32_t refused;    // the bus address the message names
        const char *refusal;
    } cases[] = {
        {"program from the heap", addrOf(heap), addrOf(heap), 0, true, addrOf(heap), "is not in memory"},
        {"read into the heap", addrOf(heap), addrOf(heap), 0, false, addrOf(heap), "is not in memory"},
        {"program from a freed arena block", addrOf(freed), addrOf(freed), 0, true, addrOf(freed), "is not in memory"},
        {"read into the window the map moves", 0xEF000100u, 0xDFFE0100u, 0, false, 0xDFFE0100u, "is not in memory"},
        {"read into the program's constants", addrOf(kConstPage), addrOf(kConstPage), 0, false, addrOf(kConstPage),
         "is read-only memory"},
        {"read into the program's code", codePage, codePage, 0, false, codePage, "is read-only memory"},
        {"read of the spare into the program's constants", addrOf(mainOk.data()), addrOf(mainOk.data()),
         addrOf(kConstPage), false, addrOf(kConstPage), "is read-only memory"},
        {"read of the main area into the program's constants", addrOf(kConstPage), addrOf(kConstPage),
         addrOf(spareOk.data()), false, addrOf(kConstPage), "is read-only memory"},
        {"read of the spare into the heap", addrOf(mainOk.data()), addrOf(mainOk.data()), addrOf(heap), false,
         addrOf(heap), "is not in memory"},
        {"read into the payload", payloadAt, payloadAt, 0, false, payloadAt, "is read-only memory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FlashFixture f;
        ASSERT_TRUE(f.configure());
        std::memset(heap, 0x3C, 4096);
        UINT8 *buf = reinterpret_cast<UINT8 *>(uintptr_t(c.cpu));
        UINT8 *spare = reinterpret_cast<UINT8 *>(uintptr_t(c.spare));
        const UINT32 area = spare ? NAND_AREA_MAIN_SPARE_ECC : NAND_AREA_MAIN_ECC;
        EXPECT_EQ(f.run([&] {
                      if (c.program)
                          programPages(4, 0, 1, buf, spare, area);
                      else
                          readPages(4, 0, 1, buf, spare, area);
                  }),
                  sim::RunEnd::ModelError);
        char refused[16];
        std::snprintf(refused, sizeof refused, "0x%08X", c.refused);
        const std::string &msg = f.soc.endMessage();
        EXPECT_NE(msg.find(refused + std::string(" ") + c.refusal), std::string::npos) << msg;
        EXPECT_EQ(msg.find(" or 0x"), std::string::npos) << "names an address that did not refuse: " << msg;
        EXPECT_NE(msg.find("(trace position "), std::string::npos) << msg;
        EXPECT_EQ(f.soc.flash().chip().counters().pagePrograms, 0u);
        EXPECT_TRUE(std::all_of((uint8_t *)heap, (uint8_t *)heap + 4096, [](uint8_t b) { return b == 0x3C; }));
    }
    std::free(heap);
    EXPECT_EQ(kConstPage[0], 0x5A);
    EXPECT_EQ(std::vector<uint8_t>(payload->base(), payload->base() + payload->size()), payloadBytes);
    fwtest::clearImages();
}

namespace {

// Whether the page that holds addr is mapped writable in this process.
bool mappedWritable(uint32_t addr)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        unsigned long from = 0, to = 0;
        char dash = 0;
        std::string perms;
        in >> std::hex >> from >> dash >> to >> perms;
        if (addr >= from && addr < to)
            return perms.size() > 1 && perms[1] == 'w';
    }
    ADD_FAILURE() << "0x" << std::hex << addr << " is not mapped";
    return false;
}

struct Relro {
    uint64_t start = 0, end = 0;      // the program's RELRO part, as its header gives it
    uint64_t segStart = 0, segEnd = 0; // the writable segment that holds it
};

int findRelro(struct dl_phdr_info *info, size_t, void *arg)
{
    Relro &r = *static_cast<Relro *>(arg);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_GNU_RELRO) {
            r.start = uint64_t(info->dlpi_addr) + ph.p_vaddr;
            r.end = r.start + ph.p_memsz;
        }
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        const uint64_t from = uint64_t(info->dlpi_addr) + ph.p_vaddr;
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_W) && r.end > r.start && r.start >= from &&
            r.start < from + ph.p_memsz) {
            r.segStart = from;
            r.segEnd = from + ph.p_memsz;
        }
    }
    return 1;   // the program itself only
}

} // namespace

// Of the program's writable segment, the model's DMA may write exactly what
// the loader left writable: the part it protects after relocating is whole
// pages, from the page of its start up to, not including, the page of its end.
TEST(HostDma, ReadOnlyPartOfTheDataIsWhatTheLoaderProtects)
{
    Relro r;
    dl_iterate_phdr(findRelro, &r);
    if (r.end <= r.start || r.segEnd == 0)
        GTEST_SKIP() << "the program has no read-only part in its data";
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    const uint64_t endPage = r.end & ~(page - 1);
    // Each end of the part and the bytes around the page the end lies in.
    for (uint64_t a : {r.start, r.end - 1, endPage - 1, endPage, r.end, r.segEnd - 1}) {
        if (a < r.segStart || a >= r.segEnd)
            continue;
        SCOPED_TRACE("0x" + (std::ostringstream() << std::hex << a).str());
        const uint32_t addr = uint32_t(a);
        EXPECT_TRUE(sim::HostMemory::known(addr, 1));
        EXPECT_EQ(sim::HostMemory::writable(addr, 1), mappedWritable(addr));
    }
}

// The program's read-only memory is memory to the model's DMA for reading:
// a page programmed from the program's constants reads back as they are.
TEST(HostDma, ModelProgramsFromTheProgramsConstants)
{
    FlashFixture f;
    ASSERT_TRUE(f.configure());
    zelvhost::DmaBuffer back(2048);
    PageResult prog, read;
    ASSERT_EQ(f.run([&] {
                  prog = programPages(4, 0, 1, const_cast<UINT8 *>(kConstPage), nullptr, NAND_AREA_MAIN_ECC);
                  read = readPages(4, 0, 1, back.data(), nullptr, NAND_AREA_MAIN_ECC);
              }),
              sim::RunEnd::None)
        << f.soc.endMessage();
    EXPECT_EQ(prog.fioDma, 0);
    EXPECT_EQ(read.ecc, 0);
    EXPECT_EQ(back.bytes(), std::vector<uint8_t>(kConstPage, kConstPage + sizeof kConstPage));
}

// A payload the arena has no room for is not loaded: no image word points
// anywhere (the host runner refuses it as bad input).
TEST(HostDma, PayloadLargerThanTheArenaIsNotLoaded)
{
    const uint8_t bytes[16] = {};
    zelvhost::ImageRange ranges[zelvhost::IMG_COUNT];
    ranges[zelvhost::IMG_BST] = {true, 0, 16};
    zelvhost::LoadedImages images(bytes, size_t(zelvhost::arenaSpan().size) + 1, ranges);
    EXPECT_FALSE(images.ok());
    EXPECT_EQ(images.beginOf(zelvhost::IMG_BST), 0u);
    fwtest::clearImages();
    images.install();
    EXPECT_EQ(begin_bst_image, 0u);
}

// The test rig's loader does not hand a test a payload that was not loaded:
// with the arena full, the load is the calling test's failure, its message
// says that the arena is full rather than too small, and the image words of
// the payload loaded before it are cleared, so the test runs on without images.
TEST(HostDma, RigLoaderFailsTheTestWhenTheArenaIsFull)
{
    std::unique_ptr<zelvhost::LoadedImages> earlier = fwtest::load({fwtest::image(fwpack::BST, 100)});
    ASSERT_TRUE(earlier->ok());
    ASSERT_NE(begin_bst_image, 0u);
    std::vector<void *> taken;
    for (size_t size = zelvhost::arenaSpan().size; size >= 1; size /= 2)
        while (void *p = zelvhost::dmaAlloc(size))
            taken.push_back(p);
    EXPECT_NONFATAL_FAILURE(fwtest::load({fwtest::image(fwpack::BLD, 100)}),
                            "find no room in the host's DMA arena of " + std::to_string(zelvhost::arenaSpan().size) +
                                " bytes: too little of it is free");
    EXPECT_EQ(begin_bst_image, 0u) << "the earlier payload's words are left in place";
    EXPECT_EQ(begin_bld_image, 0u);
    for (void *p : taken)
        zelvhost::dmaFree(p);
    fwtest::clearImages();
}
