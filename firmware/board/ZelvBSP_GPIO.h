/* Board pin table. */
#ifndef ZELV_BSP_GPIO_H
#define ZELV_BSP_GPIO_H

#include "ZelvRTSL_GPIO.h"

extern ZELV_GPIO_PIN_GROUP_CONFIG_s GpioPinGrpConfig;

#endif
