/*
 * The programming flow: bring the SoC up, initialise the NAND device, program
 * every embedded image into its partition, report, leave the result record for
 * the host and hand control back to the boot ROM at address 0.
 */
#include <stdio.h>

#include "ZelvBSP_GPIO.h"
#include "ZelvCpu.h"
#include "ZelvFWPROG_Nand.h"
#include "ZelvFwImages.h"
#include "ZelvNAND_AFND1G08U3.h"
#include "ZelvNAND_PartitionName.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandPart.h"
#include "ZelvNonOS_NandPartTable.h"
#include "ZelvNonOS_UART.h"
#include "ZelvRTSL_Cache.h"
#include "ZelvRTSL_FIO.h"
#include "ZelvRTSL_I2S.h"
#include "ZelvRTSL_MMU.h"
#include "ZelvRTSL_PLL.h"

#define FWPROG_PRINT_BUF_SIZE 64
#define FWPROG_REF_CLK        24000000u
#define FWPROG_CORE_CLK       216000000u
#define FWPROG_IDSP_CLK       264000000u
#define FWPROG_CORTEX_CLK     504000000u

UINT32 BstImageBegin, BstImageEnd, BldImageBegin, BldImageEnd, PbaImageBegin, PbaImageEnd;
UINT32 SysImageBegin, SysImageEnd, RomImageBegin, RomImageEnd, DspImageBegin, DspImageEnd;
UINT32 LnxImageBegin, LnxImageEnd, DtbImageBegin, DtbImageEnd, RfsImageBegin, RfsImageEnd;

/* The user part of the address map: empty in this system (never written). */
ZELV_MMU_USER_CTRL_s ZelvMmuUserCtrl;

/* Per run, by partition id: the blob's begin address and length (0: no image). */
static UINT32 ImageStart[ZELV_NUM_FW_ONLY_PARTITION];
static UINT32 PartLen[ZELV_NUM_FW_ONLY_PARTITION];

#define FWPROG_RULE "----------------------------------------------------------------"
static_assert(sizeof(FWPROG_RULE) - 1 == 64, "the banner rule is 64 characters");
static const char FwprogBanner[] =
    "\r\n" FWPROG_RULE "\r\n NAND Flash Programming Utility\r\n" FWPROG_RULE "\r\n";

static int ZelvFWPROG_ProgPart(int PartID, UINT8 *pImage, UINT32 Len)
{
    return ZelvFWPROG_NandPart(PartID, pImage, Len);
}

static void OutputHeader(const ZELV_IMG_HEADER *pHeader)
{
    char PrintBuf[FWPROG_PRINT_BUF_SIZE];

    snprintf(PrintBuf, sizeof(PrintBuf), "\r\tCrc32  :\t0x%x\n", (unsigned)pHeader->Crc32);
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
    snprintf(PrintBuf, sizeof(PrintBuf), "\r\tVersion:\t%d.%d.%d\n", (int)(pHeader->VerNum >> 24),
             (int)((pHeader->VerNum >> 16) & 0xFF), (int)(pHeader->VerNum & 0xFFFF));
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
    snprintf(PrintBuf, sizeof(PrintBuf), "\r\tVerDate:\t%d/%d/%d\n", (int)(pHeader->VerDate >> 16),
             (int)((pHeader->VerDate >> 8) & 0xFF), (int)(pHeader->VerDate & 0xFF));
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
    snprintf(PrintBuf, sizeof(PrintBuf), "\r\tImgLen :\t%d\n", (int)pHeader->ImgLen);
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
    snprintf(PrintBuf, sizeof(PrintBuf), "\r\tMemAddr:\t0x%x\n", (unsigned)pHeader->MemAddr);
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
    snprintf(PrintBuf, sizeof(PrintBuf), "\r\tFlag   :\t0x%x\n", (unsigned)(pHeader->Flag & 0xF));
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
    snprintf(PrintBuf, sizeof(PrintBuf), "\r\tMagic  :\t0x%x\n", (unsigned)pHeader->Magic);
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
}

static void OutputFailure(int ErrCode)
{
    if (ErrCode < 0)
        ZelvNonOS_UartPrintf("\r\nfailed\n");
    else
        ZelvNonOS_UartPrintf("\r\nprogram ok\n\n");
}

static void OutputReport(const char *pName, int Flag)
{
    ZelvNonOS_UartPrintf("\r%-26s:\t", pName);
    if (((UINT32)Flag >> 24) == 0)
        ZelvNonOS_UartPrintf("success\n");
    else
        ZelvNonOS_UartPrintf("FAILED!\n");
}

/* Flag word of a present image: the code's magnitude over the blob length. */
static void FwprogRecord(ZELV_FWPROG_RESULT_s *pResult, int PartID, int Code)
{
    UINT32 Magnitude = (Code < 0) ? 0u - (UINT32)Code : (UINT32)Code;
    pResult->Flag[PartID] = (PartLen[PartID] & 0x00FFFFFFu) | ((Magnitude & 0xFFu) << 24);
    if (Code == -6)
        pResult->BadBlockInfo |= 1u << PartID;
}

static void FwprogProgramImage(ZELV_FWPROG_RESULT_s *pResult, int PartID)
{
    char PrintBuf[FWPROG_PRINT_BUF_SIZE];

    /* The bootstrap's line opens a new line; the others only return the carriage. */
    if (PartID == ZELV_PARTITION_BOOTSTRAP)
        snprintf(PrintBuf, sizeof(PrintBuf), "\r\n %s code found in firmware!\n", ZelvNAND_PartitionName[PartID]);
    else
        snprintf(PrintBuf, sizeof(PrintBuf), "\r %s code found in firmware!\n", ZelvNAND_PartitionName[PartID]);
    ZelvNonOS_UartPrintf(PrintBuf, FWPROG_PRINT_BUF_SIZE);
    OutputHeader((const ZELV_IMG_HEADER *)(uintptr_t)ImageStart[PartID]);
    int Code = ZelvFWPROG_ProgPart(PartID, (UINT8 *)(uintptr_t)ImageStart[PartID], PartLen[PartID]);
    FwprogRecord(pResult, PartID, Code);
    OutputFailure(Code);
}

/*
 * An image is programmed only while a later boot reads it back: from the
 * blocks it was written to, as the bad-block table on the flash has them,
 * and with its entry in the partition table. A failure after the image went
 * in can have undone either; the image is then reported failed, as one whose
 * programming failed or whose table could not be written.
 */
static void FwprogCheckLaterBoot(ZELV_FWPROG_RESULT_s *pResult)
{
    UINT8 *pImage[ZELV_NUM_FW_ONLY_PARTITION];
    UINT32 Programmed = 0;
    UINT32 Moved, Unrecorded;

    for (int PartID = 0; PartID < ZELV_NUM_FW_ONLY_PARTITION; PartID++) {
        pImage[PartID] = (UINT8 *)(uintptr_t)ImageStart[PartID];
        if (PartLen[PartID] != 0 && (pResult->Flag[PartID] >> 24) == 0)
            Programmed |= 1u << PartID;
    }
    Moved = ZelvFWPROG_NandCheckLaterBoot(Programmed, pImage, &Unrecorded);
    for (int PartID = 0; PartID < ZELV_NUM_FW_ONLY_PARTITION; PartID++) {
        if (Moved & (1u << PartID)) {
            ZelvNonOS_UartPrintf("\r\n%s: the bad block table on flash does not hold the blocks it lies in",
                                 ZelvNAND_PartitionName[PartID]);
            FwprogRecord(pResult, PartID, -1);
        } else if (Unrecorded & (1u << PartID)) {
            ZelvNonOS_UartPrintf("\r\n%s: its entry is lost from the partition table", ZelvNAND_PartitionName[PartID]);
            FwprogRecord(pResult, PartID, ZELV_NAND_PTB_NOT_WRITTEN);
        }
    }
}

int main(void)
{
    ZELV_FWPROG_RESULT_s Result;
    int FwProgResult = 0;

    ZelvRTSL_CacheInvalidateEntireDataCache();
    for (int i = 0; i < ZELV_NUM_FW_ONLY_PARTITION; i++) {
        ImageStart[i] = 0;
        PartLen[i] = 0;
    }

    ZelvRTSL_PllInit(FWPROG_REF_CLK, NULL);
    ZelvRTSL_PllSetCoreClk(FWPROG_CORE_CLK);
    ZelvRTSL_PllSetIdspClk(FWPROG_IDSP_CLK);
    ZelvRTSL_PllSetCortexClk(FWPROG_CORTEX_CLK);
    ZelvRTSL_GpioInit(&GpioPinGrpConfig);
    ZelvRTSL_I2sEnableFdma();
    ZelvRTSL_FioResetAll();
    ZelvRTSL_FioExitRandomMode();

    ZelvNonOS_UartInit();
    ZelvNonOS_UartPrintf("\x1b[4l");   /* reset the terminal's insert mode */
    ZelvNonOS_UartPrintf("\r\n");
    ZelvNonOS_UartPrintf(FwprogBanner, (int)(sizeof(FwprogBanner) - 1));

    ZelvNonOS_NandInit(&ZelvNAND_DevInfo);

    Result.Magic = ZELV_FWPROG_RESULT_MAGIC;
    Result.BadBlockInfo = 0;
    for (int i = 0; i < ZELV_NUM_FW_PARTITION; i++)
        Result.Flag[i] = 0;

    BstImageBegin = begin_bst_image;
    BldImageBegin = begin_bld_image;
    PbaImageBegin = begin_pba_image;
    SysImageBegin = begin_sys_image;
    RomImageBegin = begin_rom_image;
    DspImageBegin = begin_dsp_image;
    LnxImageBegin = begin_lnx_image;
    DtbImageBegin = begin_dtb_image;
    RfsImageBegin = begin_rfs_image;
    BstImageEnd = end_bst_image;
    BldImageEnd = end_bld_image;
    PbaImageEnd = end_pba_image;
    SysImageEnd = end_sys_image;
    RomImageEnd = end_rom_image;
    DspImageEnd = end_dsp_image;
    LnxImageEnd = end_lnx_image;
    DtbImageEnd = end_dtb_image;
    RfsImageEnd = end_rfs_image;

    ImageStart[ZELV_PARTITION_BOOTSTRAP] = BstImageBegin;
    PartLen[ZELV_PARTITION_BOOTSTRAP] = BstImageEnd - BstImageBegin;
    ImageStart[ZELV_PARTITION_BOOTLOADER] = BldImageBegin;
    PartLen[ZELV_PARTITION_BOOTLOADER] = BldImageEnd - BldImageBegin;
    ImageStart[ZELV_PARTITION_SD_FIRMWARE_UPDATE] = PbaImageBegin;
    PartLen[ZELV_PARTITION_SD_FIRMWARE_UPDATE] = PbaImageEnd - PbaImageBegin;
    ImageStart[ZELV_PARTITION_SYS_SOFTWARE] = SysImageBegin;
    PartLen[ZELV_PARTITION_SYS_SOFTWARE] = SysImageEnd - SysImageBegin;
    ImageStart[ZELV_PARTITION_DSP_uCODE] = DspImageBegin;
    PartLen[ZELV_PARTITION_DSP_uCODE] = DspImageEnd - DspImageBegin;
    ImageStart[ZELV_PARTITION_SYS_ROM_DATA] = RomImageBegin;
    PartLen[ZELV_PARTITION_SYS_ROM_DATA] = RomImageEnd - RomImageBegin;
    ImageStart[ZELV_PARTITION_LINUX_KERNEL] = LnxImageBegin;
    PartLen[ZELV_PARTITION_LINUX_KERNEL] = LnxImageEnd - LnxImageBegin;
    ImageStart[ZELV_PARTITION_LINUX_ROOT_FS] = RfsImageBegin;
    PartLen[ZELV_PARTITION_LINUX_ROOT_FS] = RfsImageEnd - RfsImageBegin;

    if (PartLen[ZELV_PARTITION_BOOTSTRAP] != 0)
        FwprogProgramImage(&Result, ZELV_PARTITION_BOOTSTRAP);
    for (int PartID = ZELV_PARTITION_BOOTLOADER; PartID <= ZELV_PARTITION_LINUX_HIBERNATION_IMAGE; PartID++) {
        if (PartLen[PartID] != 0)
            FwprogProgramImage(&Result, PartID);
    }

    FwprogCheckLaterBoot(&Result);

    ZelvNonOS_UartPrintf("\r\n------ Report ------\r\n");
    for (int PartID = ZELV_PARTITION_BOOTSTRAP; PartID <= ZELV_PARTITION_LINUX_ROOT_FS; PartID++) {
        if (PartID == ZELV_PARTITION_TABLE || PartLen[PartID] == 0)
            continue;
        OutputReport(ZelvNAND_PartitionName[PartID], (int)Result.Flag[PartID]);
        if ((Result.Flag[PartID] >> 24) != 0)
            FwProgResult = -1;
    }

    if (FwProgResult == 0)
        ZelvNonOS_UartPrintf("\r\n\t- Program Terminated: SUCCESS -\r\n");
    else
        ZelvNonOS_UartPrintf("\r\n\t- Program Terminated: FAIL -\r\n");

    /* The host reads the record here once the boot ROM has it back. */
    *(ZELV_FWPROG_RESULT_s *)(void *)__memfwprog_result = Result;

    ZelvNonOS_UartPrintf("\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n");
    ZelvCpu_JumpTo(0);
}
