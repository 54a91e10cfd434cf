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

/*
 * One conversion of a format, from its '%' to its letter, as the engine reads it: its state,
 * set afresh for every conversion. A '*' width or precision is taken from
 * the argument list by the caller, in that order, before the value.
 */
typedef struct {
    int  LeftBound;
    char Padding;
    int  FieldWidth;
    int  WidthFromArgument;
    int  Precision;
    int  PrecisionFromArgument;
    int  AltFormat;
    char Conv;   /* folded to lower case; '\0' when the format ends before the conversion letter */
} UART_CONV_SPEC_s;

/* A width or precision at p: '*' (the next argument) or decimal digits; else none. */
static const char *UartParseCount(const char *p, int *pValue, int *pFromArgument)
{
    if (*p == '*') {
        *pFromArgument = 1;
        p++;
    } else if (UartIsDigit(*p)) {
        *pValue = UartReadNumber(&p);
    }
    return p;
}

/* Reads the flags, width, precision, length and conversion letter that follow a '%' at p;
   returns where the text goes on. */
static const char *UartParseSpec(const char *p, UART_CONV_SPEC_s *pSpec)
{
    pSpec->LeftBound = 0;
    pSpec->FieldWidth = 0;
    pSpec->WidthFromArgument = 0;
    pSpec->Precision = UART_PRECISION_NONE;
    pSpec->PrecisionFromArgument = 0;
    pSpec->AltFormat = 0;

    if (*p == '-') {
        pSpec->LeftBound = 1;
        p++;
    }
    if (*p == '0' || *p == '.') {
        pSpec->Padding = '0';
        p++;
    } else {
        pSpec->Padding = ' ';
    }
    p = UartParseCount(p, &pSpec->FieldWidth, &pSpec->WidthFromArgument);
    if (*p == '.')
        p = UartParseCount(p + 1, &pSpec->Precision, &pSpec->PrecisionFromArgument);
    if (*p == '#') {
        pSpec->AltFormat = 1;
        p++;
    }
    if (*p == 'l')
        p++;   /* the length modifier changes nothing: every argument is one 32-bit word */

    pSpec->Conv = *p;
    if (pSpec->Conv == '\0')
        return p;   /* the format ends inside a conversion */
    p++;
    if (pSpec->Conv >= 'A' && pSpec->Conv <= 'Z')
        pSpec->Conv = (char)(pSpec->Conv - 'A' + 'a');
    return p;
}

static void UartSendFill(int Count, char Fill)
{
    while (Count-- > 0)
        ZelvNonOS_UartPutChar(Fill);
}

/* A string: fill measured on its full length, at most Precision characters. */
static void UartSendString(const UART_CONV_SPEC_s *pSpec, const char *pStr)
{
    int StrLen, i;

    if (pStr == NULL)
        pStr = StringNil;
    StrLen = (int)strlen(pStr);
    if (!pSpec->LeftBound && pSpec->FieldWidth > StrLen)
        UartSendFill(pSpec->FieldWidth - StrLen, pSpec->Padding);
    for (i = 0; i < pSpec->Precision && pStr[i] != '\0'; i++)
        ZelvNonOS_UartPutChar((char)(pStr[i] & 0x7F));
    if (pSpec->LeftBound && pSpec->FieldWidth > StrLen)
        UartSendFill(pSpec->FieldWidth - StrLen, ' ');
}

/*
 * A number: the digits of Value in Base, then the '-' of a negative value or
 * the '#' prefix of an octal or hexadecimal one, built least significant
 * first and sent in reverse; the fill is measured on the whole text.
 */
static void UartSendNumber(const UART_CONV_SPEC_s *pSpec, UINT32 Value, UINT32 Base, int Negative)
{
    static const char Digits[] = "0123456789abcdef";
    char BufferLIFO[12];
    int Length = 0;
    int i;

    do {
        BufferLIFO[Length++] = Digits[Value % Base];
        Value /= Base;
    } while (Value != 0);
    if (Negative) {
        BufferLIFO[Length++] = '-';
    } else if (pSpec->AltFormat && Base == 8) {
        BufferLIFO[Length++] = '0';
    } else if (pSpec->AltFormat && Base == 16) {
        BufferLIFO[Length++] = 'x';
        BufferLIFO[Length++] = '0';
    }

    if (!pSpec->LeftBound && pSpec->FieldWidth > Length)
        UartSendFill(pSpec->FieldWidth - Length, pSpec->Padding);
    for (i = Length - 1; i >= 0; i--)
        ZelvNonOS_UartPutChar(BufferLIFO[i]);
    if (pSpec->LeftBound && pSpec->FieldWidth > Length)
        UartSendFill(pSpec->FieldWidth - Length, ' ');
}

static void UartDoPrint(const char *pFormatString, va_list pArgument)
{
    const char *p = pFormatString;

    while (*p != '\0') {
        UART_CONV_SPEC_s Spec;

        if (*p != '%') {
            ZelvNonOS_UartPutChar(*p++);
            continue;
        }
        p = UartParseSpec(p + 1, &Spec);
        if (Spec.Conv == '\0')
            return;
        if (Spec.WidthFromArgument)
            Spec.FieldWidth = va_arg(pArgument, int);
        if (Spec.PrecisionFromArgument)
            Spec.Precision = va_arg(pArgument, int);

        switch (Spec.Conv) {
        case '%':
            ZelvNonOS_UartPutChar('%');
            break;
        case 'c':
            ZelvNonOS_UartPutChar((char)(va_arg(pArgument, int) & 0xFF));
            break;
        case 's':
            UartSendString(&Spec, va_arg(pArgument, const char *));
            break;
        case 'd': {
            INT32 Signed = va_arg(pArgument, INT32);
            UartSendNumber(&Spec, Signed < 0 ? 0u - (UINT32)Signed : (UINT32)Signed, 10, Signed < 0);
            break;
        }
        case 'u':
        case 'l':
            UartSendNumber(&Spec, va_arg(pArgument, UINT32), 10, 0);
            break;
        case 'o':
            UartSendNumber(&Spec, va_arg(pArgument, UINT32), 8, 0);
            break;
        case 'x':
            UartSendNumber(&Spec, va_arg(pArgument, UINT32), 16, 0);
            break;
        case 'p':
            Spec.AltFormat = 1;   /* a pointer: hexadecimal with its prefix */
            UartSendNumber(&Spec, va_arg(pArgument, UINT32), 16, 0);
            break;
        default:
            break;   /* names no conversion: nothing printed */
        }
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
