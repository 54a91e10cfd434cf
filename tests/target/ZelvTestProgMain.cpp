/* Test program for the emulated target: print the test lines, then hand
 * control back to the boot ROM. Not part of the firmware. */
#include "ZelvCpu.h"
#include "ZelvTestProgBody.h"

/* Zero-initialised data that ends .bss inside a word (ZelvTestProgBss.S). */
extern "C" UINT8 g_ZelvTestProgBss[];

int main(void)
{
    __asm__ volatile("" : : "r"(g_ZelvTestProgBss));   /* keep it in the image */
    ZelvTestProg_Body();
    ZelvCpu_JumpTo(0);
}
