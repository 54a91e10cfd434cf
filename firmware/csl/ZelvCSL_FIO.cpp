#include "ZelvCSL_FIO.h"

/* Bus transfer size codes of the FIO DMA word: 4-byte reads, 8-byte programs. */
#define FIO_BUS_XFR_4BYTE 2u
#define FIO_BUS_XFR_8BYTE 3u
/* Burst block size: short transfers go in one small burst. */
#define FIO_BURST_SMALL   1u
#define FIO_BURST_512BYTE 6u

void ZelvCSL_FioDmaDsmSetup(UINT32 ReadMem, UINT32 Addr, UINT32 MainLen, UINT32 SpareLen)
{
    ZELV_FIO_DMA_CTRL_REG_u Dma;
    UINT32 Count = (MainLen + SpareLen) & 0x3FFFFFu;

    Dma.Data = 0;
    Dma.Bits.TxByteCount = Count;
    Dma.Bits.BusXfrSize = ReadMem ? FIO_BUS_XFR_8BYTE : FIO_BUS_XFR_4BYTE;
    Dma.Bits.BurstBlockSize = (Count > 16) ? FIO_BURST_512BYTE : FIO_BURST_SMALL;
    Dma.Bits.MemTarget = 0;
    Dma.Bits.ReadMem = ReadMem ? 1 : 0;
    Dma.Bits.DmaEnable = 1;

    ZELV_REG_WR(pZelvFIO_Reg->DmaAddr, Addr);
    ZELV_REG_WR(pZelvFIO_Reg->DmaCtrl, Dma.Data);
}

void ZelvCSL_FioDmaSetup(UINT32 ReadMem, UINT32 Addr, UINT32 Len)
{
    ZELV_FIO_DMA_CTRL_REG_u Dma;

    Dma.Data = 0;
    Dma.Bits.TxByteCount = Len & 0x3FFFFFu;
    Dma.Bits.BusXfrSize = FIO_BUS_XFR_4BYTE;
    Dma.Bits.BurstBlockSize = (Len > 16) ? FIO_BURST_512BYTE : FIO_BURST_SMALL;
    Dma.Bits.MemTarget = 0;
    Dma.Bits.ReadMem = ReadMem ? 1 : 0;
    Dma.Bits.DmaEnable = 1;

    ZELV_REG_WR(pZelvFIO_Reg->DmaAddr, Addr);
    ZELV_REG_WR(pZelvFIO_Reg->DmaCtrl, Dma.Data);
}

int ZelvCSL_FioDmaParseStatus(ZELV_FIO_DMA_STATUS_REG_u *pFioDmaStatus)
{
    if (pFioDmaStatus->Bits.ReadError)
        return -1;
    if (pFioDmaStatus->Bits.AddrError)
        return -2;
    return 0;
}

int ZelvCSL_FioParseEccRpt(ZELV_FIO_ECC_REPORT_REG_u *pEccRpt)
{
    if (pEccRpt->Bits.EccFailed)
        return -2;
    if (pEccRpt->Bits.EccCorrected)
        return -1;
    return 0;
}
