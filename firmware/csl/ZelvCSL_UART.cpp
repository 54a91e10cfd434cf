/*
 * UART register layer: divisor, parity and flow control, each a sequence of
 * read-modify-writes of whole registers.
 */
#include "ZelvCSL_UART.h"

static void UART_SetDlab(ZELV_UART_REG_s *pUartReg, UINT32 Dlab)
{
    ZELV_UART_LINE_CTRL_REG_u LineCtrl;

    LineCtrl.Data = ZELV_REG_RD(pUartReg->LineCtrl);
    LineCtrl.Bits.DLAB = Dlab;
    ZELV_REG_WR(pUartReg->LineCtrl, LineCtrl.Data);
}

void ZelvCSL_UartSetDivider(ZELV_UART_REG_s *pUartReg, UINT32 Value)
{
    ZELV_UART_DIVIDER_REG_u Divider;

    UART_SetDlab(pUartReg, 1);

    Divider.Data = ZELV_REG_RD(pUartReg->Offset0.Dlab1.DividerLow);
    Divider.Bits.Value = Value & 0xFFu;
    ZELV_REG_WR(pUartReg->Offset0.Dlab1.DividerLow, Divider.Data);

    Divider.Data = ZELV_REG_RD(pUartReg->Offset0.Dlab1.DividerHigh);
    Divider.Bits.Value = (Value >> 8) & 0xFFu;
    ZELV_REG_WR(pUartReg->Offset0.Dlab1.DividerHigh, Divider.Data);

    UART_SetDlab(pUartReg, 0);
}

static void UART_SetLineCtrlBit(ZELV_UART_REG_s *pUartReg, int ParityEnable, UINT32 Value)
{
    ZELV_UART_LINE_CTRL_REG_u LineCtrl;

    LineCtrl.Data = ZELV_REG_RD(pUartReg->LineCtrl);
    if (ParityEnable)
        LineCtrl.Bits.ParityEnable = Value;
    else
        LineCtrl.Bits.EvenParity = Value;
    ZELV_REG_WR(pUartReg->LineCtrl, LineCtrl.Data);
}

void ZelvCSL_UartSetParity(ZELV_UART_REG_s *pUartReg, ZELV_UART_PARITY_e Parity)
{
    switch (Parity) {
    case ZELV_UART_PARITY_EVEN:
        UART_SetLineCtrlBit(pUartReg, 1, 1);
        UART_SetLineCtrlBit(pUartReg, 0, 1);
        break;
    case ZELV_UART_PARITY_ODD:
        UART_SetLineCtrlBit(pUartReg, 1, 1);
        UART_SetLineCtrlBit(pUartReg, 0, 0);
        break;
    default:
        UART_SetLineCtrlBit(pUartReg, 1, 0);
        break;
    }
}

static void UART_SetModemCtrlBit(ZELV_UART_REG_s *pUartReg, int AutoFlow, UINT32 Value)
{
    ZELV_UART_MODEM_CTRL_REG_u ModemCtrl;

    ModemCtrl.Data = ZELV_REG_RD(pUartReg->ModemCtrl);
    if (AutoFlow)
        ModemCtrl.Bits.AutoFlowCtrl = Value;
    else
        ModemCtrl.Bits.RTS = Value;
    ZELV_REG_WR(pUartReg->ModemCtrl, ModemCtrl.Data);
}

void ZelvCSL_UartSetFlowCtrl(ZELV_UART_REG_s *pUartReg, ZELV_UART_FLOW_CTRL_e FlowCtrl)
{
    switch (FlowCtrl) {
    case ZELV_UART_FLOW_CTRL_HARDWARE:
        UART_SetModemCtrlBit(pUartReg, 1, 1);
        UART_SetModemCtrlBit(pUartReg, 0, 1);
        break;
    case ZELV_UART_FLOW_CTRL_SOFTWARE:
        UART_SetModemCtrlBit(pUartReg, 1, 0);
        UART_SetModemCtrlBit(pUartReg, 0, 1);
        break;
    default:
        UART_SetModemCtrlBit(pUartReg, 1, 0);
        UART_SetModemCtrlBit(pUartReg, 0, 0);
        break;
    }
}
