/* The console: UART0 set-up and formatted output. */
#ifndef ZELV_NONOS_UART_H
#define ZELV_NONOS_UART_H

#include "ZelvTypes.h"

void ZelvNonOS_UartInit(void);
int ZelvNonOS_UartPrintf(const char *pFormatString, ...);

#endif
