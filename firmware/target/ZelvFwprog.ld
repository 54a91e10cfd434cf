/*
 * Memory map of the image. Linked to run at 0x00100000, loaded there whole
 * by the host and entered at its first word. In rising address order:
 *
 *   .text        vector block, start-up code, code, constant data
 *   .data        initialised data, used in place (never copied)
 *   .fwdata      the embedded partition images; ends the loaded bytes
 *   .bss.noinit  663 552 bytes never cleared: g_FioBuf, then g_FioNandBuf
 *   .bss         cleared by the reset handler
 *   stacks       SVC, IRQ, FIQ, UND, ABT, SYS; the SYS stack ends at `end`
 *   .memfwprog   host exchange area up to 0x013E0000: result record at
 *                0x013C0000, command area at 0x013D0000
 *
 * Every fixed address is checked at the bottom of this file; a build whose
 * layout moves any of them fails.
 */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(__vector)

ZELV_LOAD_ADDR          = 0x00100000;
ZELV_MEMFWPROG_END      = 0x013E0000;
ZELV_NOINIT_SIZE        = 663552;
ZELV_FIOBUF_SIZE        = 524288;
ZELV_FIONANDBUF_SIZE    = 139264;
ZELV_SVC_STACK_SIZE     = 32768;
ZELV_IRQ_STACK_SIZE     = 256;
ZELV_FIQ_STACK_SIZE     = 256;
ZELV_UND_STACK_SIZE     = 256;
ZELV_ABT_STACK_SIZE     = 256;
ZELV_SYS_STACK_SIZE     = 32768;

__memfwprog_result  = 0x013C0000;
__memfwprog_command = 0x013D0000;

MEMORY
{
    DRAM (rwx) : ORIGIN = 0x00100000, LENGTH = 0x013E0000 - 0x00100000
}

SECTIONS
{
    .text ZELV_LOAD_ADDR :
    {
        __BEGIN_FIRMWARE_IMAGE__ = .;
        KEEP(*(.vector))
        *(.text .text.* .gnu.linkonce.t.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        *(.rodata .rodata.* .gnu.linkonce.r.*)
    } > DRAM

    /* Nothing runs static constructors or destructors: these must stay empty. */
    .init_array :
    {
        __init_array_start = .;
        KEEP(*(.preinit_array))
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors .ctors.*))
        KEEP(*(.fini_array .fini_array.* .dtors .dtors.*))
        __init_array_end = .;
    } > DRAM

    /* Initialised data, used where it was loaded. */
    .data :
    {
        . = ALIGN(4);
        *(.data .data.* .gnu.linkonce.d.*)
    } > DRAM

    /* Payload: the image blobs, each aligned as its own input section asks
     * (2048 bytes). The loaded bytes end here. */
    .fwdata :
    {
        KEEP(*(.fwdata .fwdata.*))
        __END_FIRMWARE_IMAGE__ = .;
    } > DRAM

    /* Not cleared at start-up. g_FioBuf is a reserved area that nothing
     * accesses; g_FioNandBuf (the flash driver's bounce area) follows it. */
    .bss.noinit (NOLOAD) : ALIGN(32)
    {
        __noinit_start = .;
        g_FioBuf = .;
        . = . + ZELV_FIOBUF_SIZE;
        KEEP(*(.bss.noinit.g_FioNandBuf))
        *(.bss.noinit .bss.noinit.*)
        ASSERT(. - __noinit_start <= ZELV_NOINIT_SIZE, ".bss.noinit holds more than 663552 bytes");
        . = __noinit_start + ZELV_NOINIT_SIZE;
        __noinit_end = .;
    } > DRAM

    .bss (NOLOAD) : ALIGN(32)
    {
        __bss_start = .;
        *(.bss .bss.* .gnu.linkonce.b.*)
        *(COMMON)
        __bss_end = .;
    } > DRAM

    /* Mode stacks, in this order; each grows down from its _end symbol. */
    .stacks (NOLOAD) : ALIGN(8)
    {
        __svc_stack_start = .;
        . = . + ZELV_SVC_STACK_SIZE;
        __svc_stack_end = .;
        __irq_stack_start = .;
        . = . + ZELV_IRQ_STACK_SIZE;
        __irq_stack_end = .;
        __fiq_stack_start = .;
        . = . + ZELV_FIQ_STACK_SIZE;
        __fiq_stack_end = .;
        __und_stack_start = .;
        . = . + ZELV_UND_STACK_SIZE;
        __und_stack_end = .;
        __abt_stack_start = .;
        . = . + ZELV_ABT_STACK_SIZE;
        __abt_stack_end = .;
        __sys_stack_start = .;
        . = . + ZELV_SYS_STACK_SIZE;
        __sys_stack_end = .;
        end = .;
        _end = .;
    } > DRAM

    /* Host exchange area: neither loaded nor initialised. */
    .memfwprog (NOLOAD) :
    {
        __memfwprog_start = .;
        . = ABSOLUTE(ZELV_MEMFWPROG_END);
        __memfwprog_end = .;
    } > DRAM

    /* Nothing unwinds: no exception index or tables in the image. */
    /DISCARD/ :
    {
        *(.ARM.exidx .ARM.exidx.* .gnu.linkonce.armexidx.*)
        *(.ARM.extab .ARM.extab.* .gnu.linkonce.armextab.*)
        *(.eh_frame .eh_frame_hdr .gcc_except_table .gcc_except_table.*)
    }

    .ARM.attributes 0 : { KEEP(*(.ARM.attributes)) }
    .comment 0 : { *(.comment) }
    .debug_info 0 : { *(.debug_info .gnu.linkonce.wi.*) }
    .debug_abbrev 0 : { *(.debug_abbrev) }
    .debug_line 0 : { *(.debug_line .debug_line.*) }
    .debug_str 0 : { *(.debug_str) }
    .debug_line_str 0 : { *(.debug_line_str) }
    .debug_aranges 0 : { *(.debug_aranges) }
    .debug_ranges 0 : { *(.debug_ranges) }
    .debug_rnglists 0 : { *(.debug_rnglists) }
    .debug_loclists 0 : { *(.debug_loclists) }
    .debug_loc 0 : { *(.debug_loc) }
    .debug_frame 0 : { *(.debug_frame) }
}

/* The layout the host and the start-up code rely on. */
ASSERT(__vector == ZELV_LOAD_ADDR, "the vector block must be the first word at 0x00100000")
ASSERT(__BEGIN_FIRMWARE_IMAGE__ == ZELV_LOAD_ADDR, "the image must start at 0x00100000")
ASSERT(_ZelvResetHandler == ZELV_LOAD_ADDR + 0x60, "the reset handler must follow the 0x60-byte vector block")
ASSERT(memfwprog_result_address == ZELV_LOAD_ADDR + 0x40, "the result record address word must be at image offset 0x40")
ASSERT(memfwprog_command_address == ZELV_LOAD_ADDR + 0x50, "the command area address word must be at image offset 0x50")
ASSERT(__init_array_start == __init_array_end, "static constructors or destructors in the image: nothing would run them")
ASSERT(__noinit_end - __noinit_start == ZELV_NOINIT_SIZE, ".bss.noinit must be 663552 bytes")
ASSERT(g_FioBuf == __noinit_start, "g_FioBuf must open .bss.noinit")
ASSERT(__noinit_end <= __bss_start, ".bss.noinit must lie below .bss")
ASSERT(__svc_stack_end - __svc_stack_start == ZELV_SVC_STACK_SIZE, "SVC stack size")
ASSERT(__irq_stack_end - __irq_stack_start == ZELV_IRQ_STACK_SIZE, "IRQ stack size")
ASSERT(__fiq_stack_end - __fiq_stack_start == ZELV_FIQ_STACK_SIZE, "FIQ stack size")
ASSERT(__und_stack_end - __und_stack_start == ZELV_UND_STACK_SIZE, "UND stack size")
ASSERT(__abt_stack_end - __abt_stack_start == ZELV_ABT_STACK_SIZE, "ABT stack size")
ASSERT(__sys_stack_end - __sys_stack_start == ZELV_SYS_STACK_SIZE, "SYS stack size")
ASSERT(end == __sys_stack_end, "end must be the end of the SYS stack")
ASSERT(end < __memfwprog_result, "the image (end) reaches the result record at 0x013C0000")
ASSERT(__memfwprog_result == 0x013C0000, "the result record must be at 0x013C0000")
ASSERT(__memfwprog_command == 0x013D0000, "the command area must be at 0x013D0000")
ASSERT(__memfwprog_end == ZELV_MEMFWPROG_END, ".memfwprog must end at 0x013E0000")
