; int lorvex::int86x(int intno, REGS *inregs, REGS *outregs, SREGS *segregs)
; (declared in dos/dos.h)
;
; The interrupt number is chosen at run time, so the INT instruction is built
; in this call's own stack frame as a small far-callable stub:
;       push bp / int intno / pop bp / retf
; For interrupts 25h and 26h (DOS absolute disk read and write), which return
; with the caller's flags still on the stack, the stub drops that word with
; two INC SP before POP BP (INC leaves the carry flag alone).
;
; Called from -m16 code: 32-bit cdecl arguments above a 32-bit return
; address; EBX, ESI, EDI, EBP preserved; result in EAX. DS = SS = ES on
; entry and on return.

bits 16
section .text._ZN6lorvex6int86xEiPNS_4REGSES1_PNS_5SREGSE progbits alloc exec nowrite align=1

global _ZN6lorvex6int86xEiPNS_4REGSES1_PNS_5SREGSE

; Arguments.
%define intno           bp + 8
%define inregs          bp + 12
%define outregs         bp + 16
%define segregs         bp + 20
; Locals: the stub (8 bytes) and the far pointer to it.
%define stub            bp - 20
%define stub_pointer    bp - 24

; REGS and SREGS field offsets.
R_AX equ 0
R_BX equ 2
R_CX equ 4
R_DX equ 6
R_SI equ 8
R_DI equ 10
R_CFLAG equ 12
R_FLAGS equ 14
S_ES equ 0
S_DS equ 6

_ZN6lorvex6int86xEiPNS_4REGSES1_PNS_5SREGSE:
        push    ebp
        mov     ebp, esp                ; upper half 0, as for all our stacks
        push    ebx
        push    esi
        push    edi
        sub     sp, 12

        mov     byte [stub], 0x55               ; push bp
        mov     byte [stub + 1], 0xCD           ; int ...
        mov     al, [intno]
        mov     [stub + 2], al                  ; ... intno
        mov     bx, 0xCB5D                      ; pop bp, retf
        cmp     al, 0x25
        je      .extra_word
        cmp     al, 0x26
        jne     .stub_end
.extra_word:
        mov     word [stub + 3], 0x4444         ; inc sp, inc sp
        mov     [stub + 5], bx
        jmp     .stub_ready
.stub_end:
        mov     [stub + 3], bx
.stub_ready:
        lea     ax, [stub]
        mov     [stub_pointer], ax
        mov     [stub_pointer + 2], ss

        ; Registers in: ES and the DS to use from segregs, then the general
        ; registers from inregs (SI last: it addresses inregs).
        mov     si, [segregs]
        mov     es, [si + S_ES]
        push    word [si + S_DS]
        mov     si, [inregs]
        mov     ax, [si + R_AX]
        mov     bx, [si + R_BX]
        mov     cx, [si + R_CX]
        mov     dx, [si + R_DX]
        mov     di, [si + R_DI]
        mov     si, [si + R_SI]
        pop     ds

        call    far [stub_pointer]      ; BP-based: through SS

        ; Registers out. Our DS is SS again before anything is stored.
        cld
        push    ds
        push    es
        pushf
        push    si
        mov     si, ss
        mov     ds, si
        mov     es, si
        mov     si, [outregs]
        mov     [si + R_AX], ax
        mov     [si + R_BX], bx
        mov     [si + R_CX], cx
        mov     [si + R_DX], dx
        mov     [si + R_DI], di
        pop     word [si + R_SI]
        pop     ax                      ; flags
        mov     [si + R_FLAGS], ax
        and     ax, 1
        mov     [si + R_CFLAG], ax
        mov     ax, [si + R_AX]
        mov     si, [segregs]
        pop     word [si + S_ES]
        pop     word [si + S_DS]

        movzx   eax, ax
        lea     sp, [bp - 12]
        pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        o32 ret

section .note.GNU-stack noalloc noexec nowrite progbits
