; Entry point of every library program, at offset 100h of the program file
; (see cmake/pc.ld for the memory model). Runs before any compiled code:
; decides how the program was started, sets up the data segment and stack,
; clears the zero-initialised data and calls the start-up's C++ part,
; lorvex::cstart (startup/cstart.cpp), which never returns.
;
; On entry CS is the program segment (DOS: its program segment prefix; our
; boot sector: the same layout without a prefix).

%include "boot/handover.inc"

; The first stack frame sits this far below the top of the data segment:
; compiled -m16 code addresses the stack with 32-bit offsets, and an access
; past offset FFFFh faults, so SP never starts at 0 (wrapping to FFFCh).
STACK_TOP equ 0xFFF0
; What the stack is painted with before the first call: the lowest byte that
; no longer holds it shows how deep the stack has been (a test reads it).
STACK_PAINT equ 0xA5

bits 16
section .text.entry progbits alloc exec nowrite align=1

global _start
extern __data_paragraph, __bss_start, __bss_end
extern _ZN6lorvex7_stklenE      ; lorvex::_stklen, the stack's size in bytes
extern _ZN6lorvex6cstartEi      ; lorvex::cstart(int isLoadedByBootsector)

_start:
        ; The marker must be checked before SI, DI or BP change.
        xor     bx, bx
        cmp     si, HANDOVER_SI
        jne     .segments
        cmp     di, HANDOVER_DI
        jne     .segments
        cmp     bp, HANDOVER_BP
        jne     .segments
        inc     bx                      ; loaded by our boot sector

.segments:
        mov     ax, cs
        add     ax, __data_paragraph    ; data segment: right after the code
        test    bx, bx
        jnz     .switch
        ; Started by DOS: the 64 KiB data segment must lie inside the memory
        ; DOS gave us; the end of it is at offset 2 of the prefix.
        mov     dx, ax
        add     dx, 0x1000
        jc      .nomem
        cmp     dx, [cs:2]
        ja      .nomem

.switch:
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

        ; The stack is the top _stklen bytes of the segment.
        xor     di, di
        sub     di, [_ZN6lorvex7_stklenE]
        mov     cx, STACK_TOP
        sub     cx, di
        mov     al, STACK_PAINT
        rep     stosb

        xor     ebp, ebp
        movzx   ebx, bx
        push    ebx
        call    dword _ZN6lorvex6cstartEi  ; 32-bit near call, as compiled code returns
.halt:  hlt
        jmp     .halt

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
