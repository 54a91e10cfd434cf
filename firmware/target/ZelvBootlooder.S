/*
 * Start-up code: the vector block at the image base (also the entry point),
 * the reset handler, the VFP enable routine and the breakpoint stubs.
 *
 * The boot ROM loads the image at 0x00100000 and enters its first word in
 * ARM state. The reset handler gives every processor mode its stack with IRQ
 * and FIQ masked, switches the VFP on, parks every core other than core 0,
 * clears .bss (never .bss.noinit) and branches to main, which never returns.
 */
    .syntax unified
    .arm

    .section .vector, "ax", %progbits
    .balign 4

/* ---------------------------------------------------------------------------
 * Vector block: the first 0x60 bytes of the image.
 * ------------------------------------------------------------------------- */
    .global __vector
    .type   __vector, %function
__vector:
    b       _ZelvResetHandler           /* 0x00 reset                        */
    b       Undefined_Addr              /* 0x04 undefined instruction        */
    b       SWI_Addr                    /* 0x08 supervisor call              */
    b       Prefetch_Addr               /* 0x0C prefetch abort               */
    b       Abort_Addr                  /* 0x10 data abort                   */
    b       .                           /* 0x14 reserved                     */
    ldr     pc, IrqAddrWord             /* 0x18 IRQ                          */
    ldr     pc, FiqAddrWord             /* 0x1C FIQ                          */
    .rept   8
    .word   0xE320F000                  /* 0x20-0x3C NOP                     */
    .endr

/* Where the host finds the result record and the command area. Nothing in
 * the system reads these words; the linker checks that the two symbols stay
 * at 0x013C0000 and 0x013D0000. */
    .global memfwprog_result_address
    .type   memfwprog_result_address, %object
memfwprog_result_address:
    .word   __memfwprog_result          /* 0x40                              */
    .size   memfwprog_result_address, 4
    .rept   3
    .word   0xE320F000                  /* 0x44-0x4C NOP                     */
    .endr
    .global memfwprog_command_address
    .type   memfwprog_command_address, %object
memfwprog_command_address:
    .word   __memfwprog_command         /* 0x50                              */
    .size   memfwprog_command_address, 4
    .rept   3
    .word   0xE320F000                  /* 0x54-0x5C NOP                     */
    .endr
    .size   __vector, . - __vector

/* ---------------------------------------------------------------------------
 * Reset handler, at image offset 0x60. Runs on every core that starts here.
 * ------------------------------------------------------------------------- */
    .global _ZelvResetHandler
    .global __ZelvProgramStart
    .type   _ZelvResetHandler, %function
    .type   __ZelvProgramStart, %function
_ZelvResetHandler:
__ZelvProgramStart:
    mrc     p15, 0, r4, c0, c0, 5       /* MPIDR                             */
    ands    r4, r4, #3                  /* core id; Z set on core 0          */
    mov     r1, #24
    mul     r1, r4, r1                  /* row offset = core id * 24         */
    adr     r2, Core0UndStack
    add     r2, r2, r1

    /* One stack per mode, IRQ and FIQ masked, ARM state. The control byte
     * is written alone, so the flags set above survive. The stack table has
     * a row for core 0 only: another core gets no stacks (it never uses
     * one), hence the conditional loads. */
    msr     cpsr_c, #0xD1               /* FIQ                               */
    ldreq   sp, [r2, #12]               /* Core0FiqStack                     */
    msr     cpsr_c, #0xD2               /* IRQ                               */
    ldreq   sp, [r2, #8]                /* Core0IrqStack                     */
    msr     cpsr_c, #0xD7               /* Abort                             */
    ldreq   sp, [r2, #4]                /* Core0AbtStack                     */
    msr     cpsr_c, #0xDB               /* Undefined                         */
    ldreq   sp, [r2, #0]                /* Core0UndStack                     */
    msr     cpsr_c, #0xDF               /* System                            */
    ldreq   sp, [r2, #20]               /* Core0SysStack                     */
    msr     cpsr_c, #0xD3               /* Supervisor, from here on          */
    ldreq   sp, [r2, #16]               /* Core0SvcStack                     */

    bl      init_vfpv3

    cmp     r4, #0
    bne     Core1Waiting

ContinueCore0Init:
    /* Clear .bss: ten words per store while 40 bytes or more remain, then
     * single words up to __bss_end rounded up to a multiple of 4. */
    ldr     r0, BSS_START
    ldr     r1, BSS_END
    add     r1, r1, #3
    bic     r1, r1, #3
    mov     r2, #0
    mov     r3, #0
    mov     r4, #0
    mov     r5, #0
    mov     r6, #0
    mov     r7, #0
    mov     r8, #0
    mov     r9, #0
    mov     r10, #0
    mov     r11, #0
BssZeroInit:
    sub     r12, r1, r0
    cmp     r12, #40
    blo     BssZeroInitRemain
    stmia   r0!, {r2-r11}
    b       BssZeroInit
BssZeroInitRemain:
    cmp     r0, r1
    strlo   r2, [r0], #4
    blo     BssZeroInitRemain
BssInitDone:
    b       main                        /* no return path                    */

/* A core other than core 0 parks here for good. The build defines no flag
 * that could release it, so it reads nothing and waits in low power; a
 * wake-up event only brings it back to the wait. */
Core1Waiting:
    dsb
1:  wfi
    b       1b
    .size   _ZelvResetHandler, . - _ZelvResetHandler

/* ---------------------------------------------------------------------------
 * init_vfpv3: full access to coprocessors 10 and 11, VFP on, FPSCR with
 * default NaN and flush-to-zero, round to nearest, no trap enabled.
 * ------------------------------------------------------------------------- */
    .global init_vfpv3
    .type   init_vfpv3, %function
init_vfpv3:
    mrc     p15, 0, r0, c1, c0, 2       /* CPACR                             */
    orr     r0, r0, #0x00F00000         /* cp10, cp11: full access           */
    mcr     p15, 0, r0, c1, c0, 2
    mov     r0, #1
    mcr     p15, 0, r0, c7, c5, 4       /* instruction synchronisation       */
    mov     r0, #0x40000000
    vmsr    fpexc, r0                   /* EN                                */
    mov     r0, #0x03000000
    vmsr    fpscr, r0                   /* DN, FZ                            */
    bx      lr
    .size   init_vfpv3, . - init_vfpv3

/* Never reached. */
    .global stop
    .type   stop, %function
stop:
    .rept   12
    bkpt    #0
    .endr
    .size   stop, . - stop

/* Exception stubs: one breakpoint each. */
    .global Undefined_Addr, SWI_Addr, Prefetch_Addr, Abort_Addr, IRQ_Addr, FIQ_Addr
    .type   Undefined_Addr, %function
    .type   SWI_Addr, %function
    .type   Prefetch_Addr, %function
    .type   Abort_Addr, %function
    .type   IRQ_Addr, %function
    .type   FIQ_Addr, %function
Undefined_Addr:
    bkpt    #0
SWI_Addr:
    bkpt    #0
Prefetch_Addr:
    bkpt    #0
Abort_Addr:
    bkpt    #0
IRQ_Addr:
    bkpt    #0
FIQ_Addr:
    bkpt    #0

/* ---------------------------------------------------------------------------
 * Stack table (one row of six words per core; core 0 only) and start-up
 * words.
 * ------------------------------------------------------------------------- */
    .balign 4
    .global Core0UndStack, Core0AbtStack, Core0IrqStack, Core0FiqStack, Core0SvcStack, Core0SysStack
Core0UndStack:  .word __und_stack_end
Core0AbtStack:  .word __abt_stack_end
Core0IrqStack:  .word __irq_stack_end
Core0FiqStack:  .word __fiq_stack_end
Core0SvcStack:  .word __svc_stack_end
Core0SysStack:  .word __sys_stack_end

BSS_START:      .word __bss_start
BSS_END:        .word __bss_end

IrqAddrWord:    .word IRQ_Addr
FiqAddrWord:    .word FIQ_Addr
