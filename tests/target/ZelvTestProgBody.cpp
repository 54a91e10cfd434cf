/*
 * The calls of the test program: console set-up and a set of formatted
 * lines that exercise signedness, widths, strings and the byte handling of
 * the console. The same file is built into the target test program and into
 * the host tests, so both must send the same bytes.
 */
#include "ZelvTestProgBody.h"

#include <stdio.h>

#include "ZelvNonOS_UART.h"

extern "C" void ZelvTestProg_Body(void)
{
    static const char HighBytes[] = {'\xC1', '\xE2', 'z', 0};
    const char *pNull = NULL;
    signed char Minus = -3;

    ZelvNonOS_UartInit();
    ZelvNonOS_UartPrintf("\x1b[4l");
    ZelvNonOS_UartPrintf("\r\n");
    ZelvNonOS_UartPrintf("\r\n test program\r\n", 64);
    ZelvNonOS_UartPrintf("[%d] [%5d] [%-5d] [%05d] [%d]\r\n", 0, 42, -5, -5, (int)0x80000000u);
    ZelvNonOS_UartPrintf("[%u] [%lu] [%x] [%X] [%08x] [%#x] [%p]\r\n", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xABu, 0xABu, 0x1Fu, 0u,
                         (void *)0x10F000);
    ZelvNonOS_UartPrintf("[%o] [%#o] [%*d] [%*d] [%d]\r\n", 8u, 8u, 6, 42, -6, 42, (int)Minus);
    ZelvNonOS_UartPrintf("[%s] [%-26s] [%.3s] [%10.3s] [%s]\r\n", pNull, "Bootloader", "a", "abcdef", HighBytes);
    ZelvNonOS_UartPrintf("[%c] [%5c] [%%] [100%]\r\n", 0x141, 'q');
    /* Text formatted by the standard library first, as the programmer does. */
    char Buf[64];
    snprintf(Buf, sizeof Buf, "\r\tCrc32  :\t0x%x\n", 0xDEADBEEFu);
    ZelvNonOS_UartPrintf(Buf, 64);
    snprintf(Buf, sizeof Buf, "\r\tVersion:\t%d.%d.%d\n", 1, 0, 0);
    ZelvNonOS_UartPrintf(Buf, 64);
    ZelvNonOS_UartPrintf("\r\n\t- done -\r\n");
}
