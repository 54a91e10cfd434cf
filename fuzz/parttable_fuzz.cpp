// The partition table and meta record reads, and what the programmer does
// with what they give, from the input's contents of the first good block of
// the partition-table partition.
//
// Input: a flag byte, a fault scenario of the chip, then the pages. Flags:
// bit 0, the partition's first block is factory-bad, so that the records
// live in its second; bit 1, erase the hibernation partition as a new system
// does; bit 2, program a small valid bootloader image, which reads, repairs
// and writes the table. Pages: pages 0-2 of the block (table, then meta
// record) and a few pages after them, each as a flag byte (bit 0: written with the controller's ECC parity, else raw; bit 1:
// the main area starts from a record whose magic words are right) and its
// main area's first bytes; the rest of each page stays erased.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

#include "FuzzRig.h"
#include "HostDma.h"
#include "ZelvFWPROG_Nand.h"
#include "ZelvNonOS_NandPart.h"
#include "ZelvNonOS_NandPartTable.h"
#include "ZelvUtility.h"

namespace {

void put32(uint8_t *p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const uint8_t flags = in.ConsumeIntegral<uint8_t>();
    // Faults of the partition table's blocks, the table copies and the
    // partitions the records name.
    const sim::NandFaults faults =
        fuzzrig::consumeFaults(in, {{1, 2}, {fuzzrig::kBlocks - 8, 8}, {0, fuzzrig::kBlocks}});

    static std::unique_ptr<fuzzrig::Rig> bench = std::make_unique<fuzzrig::Rig>();
    static const fuzzrig::AfterInit blank(*bench);
    static const fuzzrig::AfterInit firstBad = [] {
        bench->freshChip();
        fuzzrig::resetFirmware();
        bench->markBad(1);
        return fuzzrig::AfterInit(*bench);
    }();
    ((flags & 0x01) ? firstBad : blank).restore(bench, faults);
    fuzzrig::Rig &rig = *bench;
    const uint32_t block = (flags & 0x01) ? 2 : 1;
    if (ZelvNAND_FwPartInfo.StartBlk[ZELV_PARTITION_TABLE] != 1)
        __builtin_trap();   // the plan this input layout assumes

    uint8_t main[fuzzrig::kMain], spare[fuzzrig::kSpare];
    for (uint32_t page = 0; page < 6 && in.remaining_bytes() > 0; page++) {
        const uint8_t pf = in.ConsumeIntegral<uint8_t>();
        std::memset(main, 0xFF, sizeof main);
        std::memset(spare, 0xFF, sizeof spare);
        if (pf & 0x02) {
            // Magic words at their places: table entries and parameters, or the meta record.
            std::memset(main, 0, sizeof main);
            if (page == 0) {
                for (int i = 0; i < ZELV_NUM_FW_ONLY_PARTITION; i++)
                    put32(main + offsetof(ZELV_NAND_PART_TABLE_s, Part[i].Magic), ZELV_NAND_PTB_MAGIC);
                put32(main + offsetof(ZELV_NAND_PART_TABLE_s, Param.Magic), ZELV_NAND_PTB_MAGIC);
            } else if (page == 2) {
                put32(main + offsetof(ZELV_NAND_PART_META_s, Magic), ZELV_NAND_META_MAGIC);
            }
        }
        std::vector<uint8_t> m = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, fuzzrig::kMain));
        if (!m.empty())
            std::memcpy(main, m.data(), m.size());
        rig.writePage(block, page, main, spare, pf & 0x01);
    }

    rig.run([&] {
        // On the firmware's stack, as the programmer keeps them.
        alignas(32) ZELV_NAND_PART_TABLE_s ptb;
        alignas(32) ZELV_NAND_PART_META_s meta;
        (void)ZelvNonOS_NandGetPartTable(&ptb);
        (void)ZelvNonOS_NandGetMeta(&meta);
        if (flags & 0x02)
            (void)ZelvFWPROG_EraseNandPart(ZELV_PARTITION_LINUX_HIBERNATION_IMAGE);
    });
    if (flags & 0x04) {
        static const char text[] = "bootloader";
        zelvhost::DmaBuffer blob(256 + 2048, 0, 2048);
        std::memcpy(blob.data() + 256, text, sizeof text);
        ZELV_IMG_HEADER *h = (ZELV_IMG_HEADER *)(void *)blob.data();
        h->Magic = ZELV_IMG_MAGIC;
        h->VerNum = 0x01000000u;
        h->VerDate = 0x07E40516u;
        h->ImgLen = sizeof text;
        h->Crc32 = ZelvUtility_Crc32(blob.data() + 256, sizeof text);
        rig.run([&] { (void)ZelvFWPROG_NandPart(ZELV_PARTITION_BOOTLOADER, blob.data(), (UINT32)blob.size()); });
    }
    return 0;
}
