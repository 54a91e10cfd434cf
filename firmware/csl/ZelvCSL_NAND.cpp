#include "ZelvCSL_NAND.h"

#include "ZelvCSL_DMA.h"
#include "ZelvCSL_FIO.h"

void ZelvCSL_NandSetTiming(UINT32 Timing0, UINT32 Timing1, UINT32 Timing2,
                           UINT32 Timing3, UINT32 Timing4, UINT32 Timing5)
{
    ZELV_REG_WR(pZelvNAND_Reg->Timing0, Timing0);
    ZELV_REG_WR(pZelvNAND_Reg->Timing1, Timing1);
    ZELV_REG_WR(pZelvNAND_Reg->Timing2, Timing2);
    ZELV_REG_WR(pZelvNAND_Reg->Timing3, Timing3);
    ZELV_REG_WR(pZelvNAND_Reg->Timing4, Timing4);
    ZELV_REG_WR(pZelvNAND_Reg->Timing5, Timing5);
}

/*
 * BCH on and split mode: sector geometry in both DsmCtrl registers (512-byte
 * main jumps, 16- or 32-byte spare jumps), ECC and BCH in FioCtrl. FioCtrl is
 * read once here and written back after the FIO DsmCtrl.
 */
void ZelvCSL_NandEnableBch(UINT32 EccBits, UINT32 SpareSize)
{
    ZELV_FIO_CTRL_REG_u FioCtrl;
    ZELV_FIO_DSM_CTRL_REG_u Dsm;

    FioCtrl.Data = ZELV_REG_RD(pZelvFIO_Reg->FioCtrl);
    Dsm.Data = 0;

    if (EccBits > 1) {
        Dsm.Bits.DsmEnable = 1;
        Dsm.Bits.MainJumpSize = 9;
        FioCtrl.Bits.EccEnable = 1;
        FioCtrl.Bits.SpareReadEnable = 1;
        FioCtrl.Bits.BchEnable = 1;
        if (EccBits == 6) {
            FioCtrl.Bits.Bch8Bits = 0;
            Dsm.Bits.SpareJumpSize = 4;
        } else {
            FioCtrl.Bits.Bch8Bits = 1;
            Dsm.Bits.SpareJumpSize = 5;
        }
    }

    if (SpareSize == 128) {
        ZELV_NAND_EXT_CTRL_REG_u Ext;
        Dsm.Bits.SpareJumpSize = 5;
        Ext.Data = ZELV_REG_RD(pZelvNAND_Reg->ExtCtrl);
        Ext.Bits.SpareDouble = 1;
        ZELV_REG_WR(pZelvNAND_Reg->ExtCtrl, Ext.Data);
    }

    ZELV_REG_WR(pZelvFIO_Reg->DsmCtrl, Dsm.Data);
    ZELV_REG_WR(pZelvFIO_Reg->FioCtrl, FioCtrl.Data);
    ZELV_REG_WR(_pZelvFDMA_Reg->DsmCtrl, Dsm.Data);
}

/* ECC and BCH off, spare read on; the split mode stays as it was. */
void ZelvCSL_NandDisableBch(void)
{
    ZELV_FIO_CTRL_REG_u FioCtrl;

    FioCtrl.Data = ZELV_REG_RD(pZelvFIO_Reg->FioCtrl);
    FioCtrl.Bits.SpareReadEnable = 1;
    FioCtrl.Bits.EccEnable = 0;
    FioCtrl.Bits.StopOnError = 0;
    FioCtrl.Bits.BchEnable = 0;
    FioCtrl.Bits.Bch8Bits = 0;
    ZELV_REG_WR(pZelvFIO_Reg->FioCtrl, FioCtrl.Data);
}

static void NandClearCmdDone(void)
{
    ZELV_NAND_INT_REG_u Int;

    Int.Data = ZELV_REG_RD(pZelvNAND_Reg->Interrupt);
    Int.Bits.CmdDoneInt = 0;
    ZELV_REG_WR(pZelvNAND_Reg->Interrupt, Int.Data);
}

static void NandStartCommand(UINT32 Code)
{
    ZELV_NAND_CMD_REG_u Cmd;

    Cmd.Data = ZELV_REG_RD(pZelvNAND_Reg->Command);
    Cmd.Bits.Command = Code;
    ZELV_REG_WR(pZelvNAND_Reg->Command, Cmd.Data);
}

void ZelvCSL_NandWaitInt(void)
{
    ZELV_NAND_INT_REG_u Int;

    do {
        Int.Data = ZELV_REG_RD(pZelvNAND_Reg->Interrupt);
    } while (Int.Bits.CmdDoneInt == 0);
    Int.Bits.CmdDoneInt = 0;
    ZELV_REG_WR(pZelvNAND_Reg->Interrupt, Int.Data);
}

void ZelvCSL_NandReset(void)
{
    NandClearCmdDone();
    NandStartCommand(ZELV_NAND_CMD_RESET);
}

void ZelvCSL_NandReadID4Cmd(void)
{
    ZELV_NAND_CTRL_REG_u Ctrl;

    Ctrl.Data = ZELV_REG_RD(pZelvNAND_Reg->Ctrl);
    Ctrl.Bits.ReadIDFour = 1;
    ZELV_REG_WR(pZelvNAND_Reg->Ctrl, Ctrl.Data);
    NandStartCommand(ZELV_NAND_CMD_READ_ID);
}

void ZelvCSL_NandReadID5Cmd(void)
{
    ZELV_NAND_EXT_CTRL_REG_u Ext;
    ZELV_NAND_CTRL_REG_u Ctrl;

    Ext.Data = ZELV_REG_RD(pZelvNAND_Reg->ExtCtrl);
    Ext.Bits.ReadIDFive = 1;
    ZELV_REG_WR(pZelvNAND_Reg->ExtCtrl, Ext.Data);

    Ctrl.Data = ZELV_REG_RD(pZelvNAND_Reg->Ctrl);
    Ctrl.Bits.ReadIDFour = 0;
    ZELV_REG_WR(pZelvNAND_Reg->Ctrl, Ctrl.Data);

    NandStartCommand(ZELV_NAND_CMD_READ_ID);
}

UINT32 ZelvCSL_NandReadID4Result(void)
{
    return ZELV_REG_RD(pZelvNAND_Reg->ID);
}

UINT32 ZelvCSL_NandReadStatusResult(void)
{
    ZELV_NAND_CMD_REG_u Cmd;

    do {
        Cmd.Data = ZELV_REG_RD(pZelvNAND_Reg->Command);
    } while (Cmd.Bits.Command != 0);
    return ZELV_REG_RD(pZelvNAND_Reg->Status);
}

void ZelvCSL_NandErase(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr)
{
    ZELV_NAND_CTRL_REG_u Ctrl;
    ZELV_NAND_INT_REG_u Int;
    UINT32 Cmd;

    do {
        ZELV_REG_WR(pZelvFIO_Reg->DmaAddr, Addr);
    } while (ZELV_REG_RD(pZelvFIO_Reg->DmaAddr) != Addr);

    Ctrl.Data = DefaultNandCtrl;
    Ctrl.Bits.AddressHi = AddrHi & 3;
    Ctrl.Bits.WriteStatusUpdate = 1;
    Ctrl.Bits.WriteProtect = 0;
    Cmd = (Addr & ~0xFu) | ZELV_NAND_CMD_ERASE;

    do {
        NandClearCmdDone();
        Int.Data = ZELV_REG_RD(pZelvNAND_Reg->Interrupt);
    } while (Int.Bits.CmdDoneInt != 0);

    do {
        ZELV_REG_WR(pZelvNAND_Reg->Ctrl, Ctrl.Data);
    } while (ZELV_REG_RD(pZelvNAND_Reg->Ctrl) != Ctrl.Data);

    ZELV_REG_WR(pZelvNAND_Reg->Command, Cmd);
}

void ZelvCSL_NandReadDsm(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr)
{
    ZELV_NAND_CTRL_REG_u Ctrl;

    Ctrl.Data = DefaultNandCtrl;
    Ctrl.Bits.AddressHi = AddrHi & 3;
    Ctrl.Bits.SpareEnable = 1;
    NandClearCmdDone();
    ZELV_REG_WR(pZelvNAND_Reg->Ctrl, Ctrl.Data);
}

void ZelvCSL_NandProgramDsm(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr)
{
    ZELV_NAND_CTRL_REG_u Ctrl;

    Ctrl.Data = DefaultNandCtrl;
    Ctrl.Bits.AddressHi = AddrHi & 3;
    Ctrl.Bits.SpareEnable = 1;
    Ctrl.Bits.WriteStatusUpdate = 1;
    Ctrl.Bits.WriteProtect = 0;
    NandClearCmdDone();
    ZELV_REG_WR(pZelvNAND_Reg->Ctrl, Ctrl.Data);
}

void ZelvCSL_NandReadNormal(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr, UINT32 Area)
{
    ZELV_NAND_CTRL_REG_u Ctrl;
    ZELV_FIO_CTRL_REG_u FioCtrl;

    Ctrl.Data = DefaultNandCtrl;
    Ctrl.Bits.AddressHi = AddrHi & 3;
    FioCtrl.Data = ZELV_REG_RD(pZelvFIO_Reg->FioCtrl);

    switch (Area) {
    case NAND_AREA_SPARE_RAW:
        Ctrl.Bits.SpareEnable = 1;
        Ctrl.Bits.SpareAddr = 1;
        Ctrl.Bits.EccCheckEnable = 0;
        FioCtrl.Bits.SpareReadEnable = 1;
        break;
    case NAND_AREA_MAIN_ECC:
        Ctrl.Bits.SpareEnable = 1;
        Ctrl.Bits.SpareAddr = 0;
        Ctrl.Bits.EccCheckEnable = 2;
        FioCtrl.Bits.EccEnable = 1;
        FioCtrl.Bits.SpareReadEnable = 1;
        break;
    case NAND_AREA_SPARE_ECC:
        Ctrl.Bits.SpareEnable = 1;
        Ctrl.Bits.SpareAddr = 1;
        Ctrl.Bits.EccCheckEnable = 1;
        FioCtrl.Bits.EccEnable = 1;
        FioCtrl.Bits.SpareReadEnable = 1;
        break;
    case NAND_AREA_MAIN_RAW:
    case NAND_AREA_MAIN_SPARE_ECC:
    default:
        Ctrl.Bits.SpareAddr = 0;
        Ctrl.Bits.EccCheckEnable = 0;
        break;
    }

    NandClearCmdDone();
    ZELV_REG_WR(pZelvFIO_Reg->FioCtrl, FioCtrl.Data);
    ZELV_REG_WR(pZelvNAND_Reg->Ctrl, Ctrl.Data);
}

void ZelvCSL_NandProgramNormal(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr, UINT32 Area)
{
    ZELV_NAND_CTRL_REG_u Ctrl;
    ZELV_FIO_CTRL_REG_u FioCtrl;

    Ctrl.Data = DefaultNandCtrl;
    Ctrl.Bits.AddressHi = AddrHi & 3;
    Ctrl.Bits.WriteProtect = 0;
    FioCtrl.Data = ZELV_REG_RD(pZelvFIO_Reg->FioCtrl);

    switch (Area) {
    case NAND_AREA_SPARE_RAW:
        Ctrl.Bits.SpareEnable = 1;
        Ctrl.Bits.SpareAddr = 1;
        Ctrl.Bits.EccGenEnable = 0;
        Ctrl.Bits.WriteStatusUpdate = 1;
        FioCtrl.Bits.SpareReadEnable = 1;
        break;
    case NAND_AREA_MAIN_ECC:
        Ctrl.Bits.SpareEnable = 1;
        Ctrl.Bits.EccGenEnable = 2;
        Ctrl.Bits.WriteStatusUpdate = 1;
        FioCtrl.Bits.SpareReadEnable = 1;
        break;
    case NAND_AREA_SPARE_ECC:
        Ctrl.Bits.SpareEnable = 1;
        Ctrl.Bits.SpareAddr = 1;
        Ctrl.Bits.EccGenEnable = 1;
        Ctrl.Bits.WriteStatusUpdate = 1;
        FioCtrl.Bits.SpareReadEnable = 1;
        break;
    case NAND_AREA_MAIN_RAW:
    case NAND_AREA_MAIN_SPARE_ECC:
    default:
        Ctrl.Bits.EccGenEnable = 0;
        break;
    }

    NandClearCmdDone();
    ZELV_REG_WR(pZelvFIO_Reg->FioCtrl, FioCtrl.Data);
    ZELV_REG_WR(pZelvNAND_Reg->Ctrl, Ctrl.Data);
}
