/* Linker script of the PC build: one flat program file that DOS and our boot
 * sector both load at offset 100h of a segment (the program segment; DOS puts
 * its program segment prefix below 100h).
 *
 * Memory model ("small"): code in its own segment CS = program segment, from
 * offset 100h, up to 64 KiB; static data, heap and stack in one 64 KiB data
 * segment with DS = SS = ES. The initialised data follows the code in the file
 * at the next 16-byte boundary, so the data segment starts exactly there:
 * the start-up sets DS = CS + __data_paragraph and data offsets count from 0.
 * This leaves the whole 64 KiB to data, heap and stack, which a tiny model
 * (code, data and the prefix sharing one segment) would not.
 *
 * Constant data (.rodata, switch tables, string literals) is data: the
 * compiler reads it through DS. Zero-initialised data (.bss) is not stored
 * in the file; the start-up clears it.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .text 0x100 : {
    KEEP(*(.text.entry))          /* the start-up's entry point, at 100h */
    *(.text .text.*)
  }
  __text_end = .;

  /* Offset of the data in the code segment (= in the file, plus 100h). */
  __data_load = ALIGN(__text_end, 16);
  __data_paragraph = __data_load >> 4;

  .data 0 : AT(__data_load) {
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(2);
  }
  __data_end = .;
  __file_end = __data_load + SIZEOF(.data);

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  /* First byte after the static data: the heap starts here. */
  _end = .;

  /* Nothing may run before main but our start-up: no constructors with work. */
  .init_array (NOLOAD) : { *(.init_array .init_array.* .ctors .ctors.* .preinit_array) }
  ASSERT(SIZEOF(.init_array) == 0, "static constructors with work to do are not allowed in the PC build")

  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .dtors.*)
  }

  ASSERT(__text_end <= 0x10000, "code does not fit its 64 KiB segment")
  ASSERT(__file_end <= 0x10000, "program file larger than the 65280 bytes DOS loads")
  ASSERT(_end <= 0xF000, "static data leaves less than 4 KiB of the data segment for heap and stack")
}
