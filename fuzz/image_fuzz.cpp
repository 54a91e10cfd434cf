// The image checks and the programming of one image into its partition, from
// a header and data of the input's, on a fresh chip after the NAND bring-up.
//
// Input: the partition, a fault scenario of the chip, a flag byte, the seven
// header words, an optional device-tree blob, then the image data. The flags can put the right magic,
// length or CRC into the header (so that inputs get past the checks), pad the
// data to whole 2048-byte units, or stretch it with zeros past a block. The
// blob handed to the firmware is exactly as long as the bytes it holds.
// Inputs whose blob would not fit its area are not tried.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <vector>

#include "FuzzRig.h"
#include "HostDma.h"
#include "ZelvNonOS_NandPart.h"
#include "ZelvFWPROG_Nand.h"
#include "ZelvFwImages.h"
#include "ZelvUtility.h"

namespace {

enum : uint8_t {
    kWithDtb = 0x01,
    kFixMagic = 0x02,
    kFixCrc = 0x04,
    kFixLength = 0x08,
    kPadToUnit = 0x10,
    kStretch = 0x20,
};

const int kParts[] = {ZELV_PARTITION_BOOTSTRAP, ZELV_PARTITION_BOOTLOADER, ZELV_PARTITION_SD_FIRMWARE_UPDATE,
                      ZELV_PARTITION_SYS_SOFTWARE, ZELV_PARTITION_DSP_uCODE, ZELV_PARTITION_SYS_ROM_DATA,
                      ZELV_PARTITION_LINUX_KERNEL, ZELV_PARTITION_LINUX_ROOT_FS, ZELV_PARTITION_LINUX_HIBERNATION_IMAGE};

/*
 * The blobs go to the DMA arena, where the firmware's DMA reaches them: each
 * in a block of its own that ends where the blob ends, so that a read past
 * the blob faults. Inputs whose blob would be longer than a header, the
 * longest stretch and its fill are not tried.
 */
constexpr size_t kMaxBlob = (3u << 17) + 3 * 2048;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<fuzzrig::Rig> rig = std::make_unique<fuzzrig::Rig>();
    static const fuzzrig::AfterInit blank(*rig);

    FuzzedDataProvider in(data, size);
    const int part = kParts[in.ConsumeIntegralInRange<size_t>(0, sizeof kParts / sizeof kParts[0] - 1)];
    // Faults where programming goes: the partition, the table copies at the
    // top, the partition table's block.
    const sim::NandFaults faults = fuzzrig::consumeFaults(
        in, {{ZelvNAND_FwPartInfo.StartBlk[part], ZelvNAND_FwPartInfo.NumBlks[part] + 1},
             {fuzzrig::kBlocks - 8, 8},
             {ZelvNAND_FwPartInfo.StartBlk[ZELV_PARTITION_TABLE], ZelvNAND_FwPartInfo.NumBlks[ZELV_PARTITION_TABLE]}});
    const uint8_t flags = in.ConsumeIntegral<uint8_t>();
    ZELV_IMG_HEADER h;
    std::memset(&h, 0, sizeof h);
    h.Crc32 = in.ConsumeIntegral<UINT32>();
    h.VerNum = in.ConsumeIntegral<UINT32>();
    h.VerDate = in.ConsumeIntegral<UINT32>();
    h.ImgLen = in.ConsumeIntegral<UINT32>();
    h.MemAddr = in.ConsumeIntegral<UINT32>();
    h.Flag = in.ConsumeIntegral<UINT32>();
    h.Magic = in.ConsumeIntegral<UINT32>();
    std::vector<uint8_t> dtb;
    if (flags & kWithDtb)
        dtb = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    const uint32_t stretch = in.ConsumeIntegralInRange<uint32_t>(0, 3u << 17);
    std::vector<uint8_t> body = in.ConsumeRemainingBytes<uint8_t>();
    if ((flags & kStretch) && body.size() < stretch)
        body.resize(stretch, 0);

    if (flags & kFixMagic)
        h.Magic = ZELV_IMG_MAGIC;
    if (flags & kFixLength)
        h.ImgLen = (UINT32)body.size();
    if (flags & kPadToUnit)
        body.resize((body.size() / 2048 + 1) * 2048, 0);
    if ((flags & kFixCrc) && h.ImgLen <= body.size())
        h.Crc32 = ZelvUtility_Crc32(body.data(), h.ImgLen);
    // Blobs are whole words long (the packer makes them whole 2048-byte units),
    // so that each starts word-aligned where its area ends.
    body.resize((body.size() + 3) / 4 * 4, 0);
    dtb.resize((dtb.size() + 3) / 4 * 4, 0);

    if (sizeof h + body.size() > kMaxBlob)
        return -1;
    std::vector<uint8_t> bytes(sizeof h + body.size());
    std::memcpy(bytes.data(), &h, sizeof h);
    if (!body.empty())
        std::memcpy(bytes.data() + sizeof h, body.data(), body.size());
    zelvhost::DmaBuffer blobBuf(bytes, 4);
    UINT8 *blob = blobBuf.data();
    const UINT32 blobLen = (UINT32)blobBuf.size();
    std::unique_ptr<zelvhost::DmaBuffer> treeBuf;
    if (!dtb.empty())
        treeBuf = std::make_unique<zelvhost::DmaBuffer>(dtb, 4);
    UINT8 *tree = treeBuf ? treeBuf->data() : nullptr;

    blank.restore(rig, faults);
    DtbImageBegin = tree ? (UINT32)(uintptr_t)tree : 0;
    DtbImageEnd = tree ? DtbImageBegin + (UINT32)dtb.size() : 0;
    rig->run([&] { (void)ZelvFWPROG_NandPart(part, blob, blobLen); });
    DtbImageBegin = DtbImageEnd = 0;
    return 0;
}
