; The interrupt 13h hook of the test programs (declared in int13hook.h).
;
; The handler runs with whatever DS the caller had, so the data segment of
; the program and the handler it chains to are kept in the code segment,
; beside the handler; the counters and the fault live in the data segment,
; where the compiled code reads and writes them.
;
; Called from -m16 code: 32-bit near calls, EBX, ESI, EDI, EBP preserved,
; DS = SS = ES on entry and on return.

bits 16

DISK_VECTOR equ 0x13 * 4

; tFault field offsets.
F_FUNCTION equ 0
F_DRIVE equ 1
F_STATUS equ 2
F_COUNT equ 4
ALWAYS equ 0xFFFF

section .bss
align 4
global _ZN9int13hook10aCallCountE, _ZN9int13hook5FaultE, _ZN9int13hook6LastESE, _ZN9int13hook6LastBXE
_ZN9int13hook10aCallCountE:     resd 256
_ZN9int13hook5FaultE:           resb 6
_ZN9int13hook6LastESE:          resw 1
_ZN9int13hook6LastBXE:          resw 1

section .text.int13hook progbits alloc exec nowrite align=1

global _ZN9int13hook7InstallEv, _ZN9int13hook6RemoveEv

old_vector:     dw 0, 0                 ; offset, segment
data_segment:   dw 0

handler:
        push    ds
        mov     ds, [cs:data_segment]
        mov     [_ZN9int13hook6LastESE], es
        mov     [_ZN9int13hook6LastBXE], bx
        push    bx
        movzx   bx, ah
        shl     bx, 2
        add     dword [_ZN9int13hook10aCallCountE + bx], 1

        cmp     word [_ZN9int13hook5FaultE + F_COUNT], 0
        je      .chain
        cmp     ah, [_ZN9int13hook5FaultE + F_FUNCTION]
        jne     .chain
        cmp     dl, [_ZN9int13hook5FaultE + F_DRIVE]
        jne     .chain
        cmp     word [_ZN9int13hook5FaultE + F_COUNT], ALWAYS
        je      .fail
        dec     word [_ZN9int13hook5FaultE + F_COUNT]
.fail:
        mov     ah, [_ZN9int13hook5FaultE + F_STATUS]
        pop     bx
        pop     ds
        push    bp
        mov     bp, sp
        or      byte [bp + 6], 1        ; carry in the flags IRET restores
        pop     bp
        iret

.chain:
        pop     bx
        pop     ds
        jmp     far [cs:old_vector]

_ZN9int13hook7InstallEv:
        xor     ax, ax
        mov     es, ax
        mov     [cs:data_segment], ds
        cli
        mov     ax, [es:DISK_VECTOR]
        mov     [cs:old_vector], ax
        mov     ax, [es:DISK_VECTOR + 2]
        mov     [cs:old_vector + 2], ax
        mov     word [es:DISK_VECTOR], handler
        mov     [es:DISK_VECTOR + 2], cs
        sti
        push    ds
        pop     es
        o32 ret

_ZN9int13hook6RemoveEv:
        cmp     dword [cs:old_vector], 0
        je      .done                   ; not installed
        xor     ax, ax
        mov     es, ax
        cli
        mov     ax, [cs:old_vector]
        mov     [es:DISK_VECTOR], ax
        mov     ax, [cs:old_vector + 2]
        mov     [es:DISK_VECTOR + 2], ax
        sti
        mov     dword [cs:old_vector], 0
        push    ds
        pop     es
.done:
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
