; Entry of the DOS tools, at offset 100h of their .COM file (memory model:
; cmake/pc.ld). DOS starts a .COM program with CS, DS, ES and SS on its
; program segment prefix (PSP). The entry moves DS, ES and SS to the data
; segment that follows the code, sets the stack, clears the zero-initialised
; data and calls DosStart (dosrt/dos_start.cpp), which never returns.

; Compiled -m16 code addresses the stack with 32-bit offsets and an access
; past offset FFFFh faults, so the first frame sits a little below the top.
STACK_TOP equ 0xFFF0

bits 16
section .text.entry progbits alloc exec nowrite align=1

global _start
extern __data_paragraph, __bss_start, __bss_end
extern DosStart

_start:
        mov     ax, cs
        add     ax, __data_paragraph
        ; The whole 64 KiB data segment must lie inside the memory DOS gave
        ; the program; the end of that memory is at offset 2 of the PSP.
        mov     dx, ax
        add     dx, 0x1000
        jc      .nomem
        cmp     dx, [cs:2]
        ja      .nomem

        cli
        mov     ds, ax
        mov     es, ax                  ; string instructions use ES = DS
        mov     ss, ax
        mov     esp, STACK_TOP          ; upper half of ESP 0
        sti
        cld

        mov     di, __bss_start
        mov     cx, __bss_end
        sub     cx, di
        xor     al, al
        rep     stosb

        xor     ebp, ebp
        call    dword DosStart          ; 32-bit near call, as compiled code returns;
                                        ; it ends the program and never comes back

.nomem:
        push    cs
        pop     ds
        mov     dx, nomem_message
        mov     ah, 0x09                ; DOS: write $-terminated string
        int     0x21
        mov     ax, 0x4C01              ; DOS: terminate with exit code 1
        int     0x21

nomem_message:
        db      "Not enough memory to run this program.", 13, 10, "$"

section .note.GNU-stack noalloc noexec nowrite progbits
