// The image checks and the programming of one image into its partition, from
// a header and data of the input's, on a fresh chip after the NAND bring-up.
//
// Input: the partition, a flag byte, the seven header words, an optional
// device-tree blob, then the image data. The flags can put the right magic,
// length or CRC into the header (so that inputs get past the checks), pad the
// data to whole 2048-byte units, or stretch it with zeros past a block. The
// blob handed to the firmware is exactly as long as the bytes it holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

#include "FuzzRig.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int part = kParts[in.ConsumeIntegralInRange<size_t>(0, sizeof kParts / sizeof kParts[0] - 1)];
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

    std::vector<uint8_t> blob(sizeof h + body.size());
    std::memcpy(blob.data(), &h, sizeof h);
    if (!body.empty())
        std::memcpy(blob.data() + sizeof h, body.data(), body.size());

    static fuzzrig::Rig rig;
    static const fuzzrig::AfterInit blank(rig);
    blank.restore(rig);
    DtbImageBegin = dtb.empty() ? 0 : (UINT32)(uintptr_t)dtb.data();
    DtbImageEnd = dtb.empty() ? 0 : DtbImageBegin + (UINT32)dtb.size();
    rig.run([&] { (void)ZelvFWPROG_NandPart(part, blob.data(), (UINT32)blob.size()); });
    DtbImageBegin = DtbImageEnd = 0;
    return 0;
}
