// The bad-block table's search and load, and the partition planning that uses
// the loaded table, from page contents of the input's in the top 64 blocks
// of the chip (where the table copies live), then the NAND bring-up, table
// changes and the class of every block.
//
// Input: a fault scenario of the chip, up to three table changes made after
// the bring-up, then a list of pages. Each page: the block (counted down from
// the top), the page, a flag byte (bit 0: written with the controller's ECC
// parity, else raw; bit 1: the pattern of a copy at its place, bit 2
// choosing the mirror's, so that inputs reach the load), then the first
// bytes of its spare area and of its main area; the rest of the page stays
// erased (0xFF).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

#include "FuzzRig.h"
#include "ZelvNonOS_NandBBT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    fuzzrig::Rig rig;
    // Faults of the table's blocks as the table is searched, read and written.
    rig.freshChip(fuzzrig::consumeFaults(in, {{fuzzrig::kBlocks - 64, 64}, {fuzzrig::kBlocks - 4, 4}}));
    // Table changes after the load (a block found bad or erased good again),
    // each writing both copies.
    struct Change {
        uint32_t bad, good, type;
    } changes[3];
    const int numChanges = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < numChanges; i++) {
        const bool top = in.ConsumeBool();
        const uint32_t block = top ? fuzzrig::kBlocks - 1 - in.ConsumeIntegralInRange<uint32_t>(0, 7)
                                   : in.ConsumeIntegralInRange<uint32_t>(0, fuzzrig::kBlocks - 1);
        const bool bad = in.ConsumeBool();
        changes[i] = {bad ? block : 0, bad ? 0 : block, in.ConsumeIntegralInRange<uint32_t>(0, 3)};
    }
    uint8_t main[fuzzrig::kMain], spare[fuzzrig::kSpare];
    int pages = 0;
    while (in.remaining_bytes() > 0 && pages++ < 256) {
        const uint32_t block = fuzzrig::kBlocks - 1 - in.ConsumeIntegralInRange<uint32_t>(0, 63);
        const uint32_t page = in.ConsumeIntegralInRange<uint32_t>(0, fuzzrig::kPages - 1);
        const uint8_t flags = in.ConsumeIntegral<uint8_t>();
        std::memset(main, 0xFF, sizeof main);
        std::memset(spare, 0xFF, sizeof spare);
        std::vector<uint8_t> s = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, fuzzrig::kSpare));
        std::vector<uint8_t> m = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, fuzzrig::kMain));
        if (!s.empty())
            std::memcpy(spare, s.data(), s.size());
        if (!m.empty())
            std::memcpy(main, m.data(), m.size());
        if (flags & 0x02)
            std::memcpy(&spare[1], (flags & 0x04) ? g_MirrBbtPattern : g_MainBbtPattern, 4);
        rig.writePage(block, page, main, spare, flags & 0x01);
    }
    rig.init();
    rig.run([&] {
        for (int i = 0; i < numChanges; i++)
            (void)ZelvNonOS_NandBbtUpdate(changes[i].bad, changes[i].good, changes[i].type);
        for (uint32_t b = 0; b < fuzzrig::kBlocks + 2; b++)
            (void)ZelvNonOS_NandBbtIsBadBlock(b);
    });
    return 0;
}
