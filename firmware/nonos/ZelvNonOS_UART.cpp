/*
 * The console: UART0 set-up, synchronous output of one byte at a time, and
 * the formatted-output engine of the console.
 *
 * The engine's grammar: '%' [-] [0 or .] [width or *] [.precision or .*] [#] [l]
 * conversion. Each element is recognised only at its own place; a '.' right
 * after '%' (or after '-') is the zero-fill flag, not a precision. An
 * upper-case conversion character acts as its lower-case form. A character
 * that names no conversion prints nothing and consumes no argument.
 */
#include "ZelvNonOS_UART.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "ZelvCSL_PLL.h"
#include "ZelvCSL_UART.h"
#include "ZelvRTSL_GPIO.h"

#define UART_CLK_DIVIDER 13u   /* 24 MHz reference / 13 */
#define UART_BAUD_DIVISOR 1u   /* 115 385 Bd */
#define UART_PRECISION_NONE 0x7FFFFFFF

static const char StringNil[] = "(nil)";

static void ZelvNonOS_UartPutChar(char Char)
{
    ZELV_UART_LINE_STATUS_REG_u Status;

    do {
        Status.Data = ZELV_REG_RD(pZelvUart0Reg->LineStatus);
    } while ((Status.Data & ZELV_UART_LINE_STATUS_TX_EMPTY) == 0);
    ZELV_REG_WR(pZelvUart0Reg->Offset0.Dlab0.DataBuf, (UINT32)(UINT8)Char);
}

void ZelvNonOS_UartInit(void)
{
    ZELV_UART_LINE_CTRL_REG_u LineCtrl;

    (void)ZelvRTSL_GpioConfigAltFunc(GPIO_PIN_39_UART0RX);
    (void)ZelvRTSL_GpioConfigAltFunc(GPIO_PIN_40_UART0TX);

    ZELV_REG_WR(pZelvRCT_Reg->UartDivider, UART_CLK_DIVIDER);

    LineCtrl.Data = ZELV_REG_RD(pZelvUart0Reg->LineCtrl);
    LineCtrl.Data |= ZELV_UART_DATA_8_BIT;
    ZELV_REG_WR(pZelvUart0Reg->LineCtrl, LineCtrl.Data);

    ZelvCSL_UartSetParity(pZelvUart0Reg, ZELV_UART_PARITY_NONE);

    LineCtrl.Data = ZELV_REG_RD(pZelvUart0Reg->LineCtrl);
    LineCtrl.Data &= ~0x4u;   /* one stop bit */
    ZELV_REG_WR(pZelvUart0Reg->LineCtrl, LineCtrl.Data);

    ZelvCSL_UartSetFlowCtrl(pZelvUart0Reg, ZELV_UART_FLOW_CTRL_NONE);
    ZelvCSL_UartSetDivider(pZelvUart0Reg, UART_BAUD_DIVISOR);
}

/* Decimal digits at *ppFormat: their value, and the digits skipped whole. */
static int UartReadNumber(const char **ppFormat)
{
    char *pEnd;
    long Value = strtol(*ppFormat, &pEnd, 10);

    *ppFormat = pEnd;
    return (int)Value;
}

static int UartIsDigit(char c) { return c >= '0' && c <= '9'; }

static void UartSendFill(int Count, char Fill)
{
    while (Count-- > 0)
        ZelvNonOS_UartPutChar(Fill);
}

static void UartDoPrint(const char *pFormatString, va_list pArgument)
{
    static const char Digits[] = "0123456789abcdef";
    const char *p = pFormatString;

    while (*p != '\0') {
        int LeftBound = 0;
        char Padding;
        int FieldWidth = 0;
        int Precision = UART_PRECISION_NONE;
        int AltFormat = 0;
        int LongInteger = 0;
        char BufferLIFO[12];
        int Length = 0;
        UINT32 Value, Base = 10;
        char Conv;

        if (*p != '%') {
            ZelvNonOS_UartPutChar(*p++);
            continue;
        }
        p++;

        if (*p == '-') {
            LeftBound = 1;
            p++;
        }
        if (*p == '0' || *p == '.') {
            Padding = '0';
            p++;
        } else {
            Padding = ' ';
        }
        if (*p == '*') {
            FieldWidth = va_arg(pArgument, int);
            p++;
        } else if (UartIsDigit(*p)) {
            FieldWidth = UartReadNumber(&p);
        }
        if (*p == '.') {
            p++;
            if (*p == '*') {
                Precision = va_arg(pArgument, int);
                p++;
            } else if (UartIsDigit(*p)) {
                Precision = UartReadNumber(&p);
            }
        }
        if (*p == '#') {
            AltFormat = 1;
            p++;
        }
        if (*p == 'l') {
            LongInteger = 1;   /* every argument is one 32-bit word */
            p++;
        }
        (void)LongInteger;

        Conv = *p;
        if (Conv == '\0')
            return;   /* the format ends inside a conversion */
        p++;
        if (Conv >= 'A' && Conv <= 'Z')
            Conv = (char)(Conv - 'A' + 'a');

        switch (Conv) {
        case '%':
            ZelvNonOS_UartPutChar('%');
            continue;
        case 'c':
            ZelvNonOS_UartPutChar((char)(va_arg(pArgument, int) & 0xFF));
            continue;
        case 's': {
            const char *pStr = va_arg(pArgument, const char *);
            int StrLen, i;
            if (pStr == NULL)
                pStr = StringNil;
            StrLen = (int)strlen(pStr);
            if (!LeftBound && FieldWidth > StrLen)
                UartSendFill(FieldWidth - StrLen, Padding);
            for (i = 0; i < Precision && pStr[i] != '\0'; i++)
                ZelvNonOS_UartPutChar((char)(pStr[i] & 0x7F));
            if (LeftBound && FieldWidth > StrLen)
                UartSendFill(FieldWidth - StrLen, ' ');
            continue;
        }
        case 'd': {
            INT32 Signed = va_arg(pArgument, INT32);
            Value = Signed < 0 ? 0u - (UINT32)Signed : (UINT32)Signed;
            do {
                BufferLIFO[Length++] = Digits[Value % 10u];
                Value /= 10u;
            } while (Value != 0);
            if (Signed < 0)
                BufferLIFO[Length++] = '-';
            break;
        }
        case 'u':
        case 'l':
        case 'o':
        case 'x':
        case 'p':
            Value = va_arg(pArgument, UINT32);
            if (Conv == 'o')
                Base = 8;
            else if (Conv == 'x' || Conv == 'p')
                Base = 16;
            if (Conv == 'p')
                AltFormat = 1;
            do {
                BufferLIFO[Length++] = Digits[Value % Base];
                Value /= Base;
            } while (Value != 0);
            if (AltFormat && Base == 8) {
                BufferLIFO[Length++] = '0';
            } else if (AltFormat && Base == 16) {
                BufferLIFO[Length++] = 'x';
                BufferLIFO[Length++] = '0';
            }
            break;
        default:
            continue;   /* names no conversion: nothing printed */
        }

        /* A number: fill measured on its digits with sign or prefix. */
        if (!LeftBound && FieldWidth > Length)
            UartSendFill(FieldWidth - Length, Padding);
        {
            int i;
            for (i = Length - 1; i >= 0; i--)
                ZelvNonOS_UartPutChar(BufferLIFO[i]);
        }
        if (LeftBound && FieldWidth > Length)
            UartSendFill(FieldWidth - Length, ' ');
    }
}

int ZelvNonOS_UartPrintf(const char *pFormatString, ...)
{
    va_list VarArg;

    va_start(VarArg, pFormatString);
    UartDoPrint(pFormatString, VarArg);
    va_end(VarArg);
    return 0;
}
