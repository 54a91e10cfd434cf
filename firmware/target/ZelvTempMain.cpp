/*
 * TEMPORARY: stands in for the programming flow's main until it is built, so
 * that the image links and boots. It is weak and lives in a library that is
 * searched after the firmware, so the real main replaces it without a change
 * here; delete this file once the real main is in.
 */
#include "ZelvCpu.h"

extern "C" __attribute__((weak, noreturn)) int main(void)
{
    ZelvCpu_JumpTo(0);
}
