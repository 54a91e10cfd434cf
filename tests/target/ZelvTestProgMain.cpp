/* Test program for the emulated target: print the test lines, then hand
 * control back to the boot ROM. Not part of the firmware. */
#include "ZelvCpu.h"
#include "ZelvTestProgBody.h"

/* Zero-initialised data whose length is neither a multiple of 40 nor of 4,
 * so that start-up clears it with both kinds of store and a partial last
 * word. */
UINT8 g_ZelvTestProgBss[59043];

int main(void)
{
    __asm__ volatile("" : : "r"(g_ZelvTestProgBss));   /* keep it in the image */
    ZelvTestProg_Body();
    ZelvCpu_JumpTo(0);
}
