; Our boot sector for FAT12 floppies: loads one program file from the root
; directory of the floppy it was booted from, the way DOS loads a .COM file
; (at offset 100h of its segment), and starts it with the hand-over of
; boot/handover.inc.
;
; The sector keeps the floppy's own parameter block: an installer copies
; bytes 03h..3Dh from the floppy (images/demo-floppy.sh; the bootable tool),
; so every layout mkfs.fat makes (1.44 MB, 720 KB, other cluster sizes, root
; sizes or FAT counts) is read through that block. The defaults below are a
; 1.44 MB floppy's. The program's 8.3 name sits at offset 1F3h, just before
; the signature, as 11 bytes in directory-entry form ("RTDEMO  COM"), so an
; installer can choose the program without assembling anything.
;
; Memory: this sector at 0000:7C00 (left there for the program: it reads the
; boot drive at offset 24h), its stack below it, the root directory sectors
; and then the FAT at 0000:7E00, the program at HANDOVER_LOAD_SEGMENT:0100.

%include "boot/handover.inc"

BUFFER          equ 0x7E00      ; a root directory sector, later the whole FAT
PROGRAM_MAX     equ 0xFF00      ; the largest program file DOS loads
READ_TRIES      equ 3

bits 16
org 0x7C00

        jmp     short start
        nop
oem             db "LORVEX  "
bytes_per_sector dw 512
sectors_per_cluster db 1
reserved_sectors dw 1
fat_count       db 2
root_entries    dw 224
total_sectors   dw 2880
media           db 0xF0
sectors_per_fat dw 9
sectors_per_track dw 18
head_count      dw 2
hidden_sectors  dd 0
total_sectors32 dd 0
boot_drive      db 0            ; offset 24h: the program reads it from here
                db 0
boot_signature  db 0x29
volume_serial   dd 0
volume_label    db "NO NAME    "
fs_type         db "FAT12   "

start:                          ; offset 3Eh
        cli
        xor     ax, ax
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, 0x7C00
        sti
        jmp     0:.normalised   ; some BIOSes enter at 07C0:0000
.normalised:
        cld
        mov     [boot_drive], dl

        ; First sector of the root directory: after the reserved sectors and
        ; the FATs; the data area follows the root directory.
        mov     al, [fat_count]
        cbw
        mul     word [sectors_per_fat]
        add     ax, [reserved_sectors]
        mov     cx, [root_entries]
        add     cx, 15
        shr     cx, 4                   ; root directory sectors (16 entries each)
        mov     [data_start], ax
        add     [data_start], cx

        ; Look for the program in the root directory, one sector at a time.
.root_sector:
        test    cx, cx
        jz      not_found
        mov     bx, BUFFER
        call    read_sector
        mov     di, bx
.entry:
        cmp     byte [di], 0            ; end of the directory
        je      not_found
        test    byte [di + 11], 0x18    ; a directory or the volume label
        jnz     .next_entry
        pusha
        mov     si, program_name
        mov     cx, 11
        repe    cmpsb
        popa
        je      found
.next_entry:
        add     di, 32
        cmp     di, BUFFER + 512
        jb      .entry
        inc     ax
        dec     cx
        jmp     .root_sector

found:
        push    word [di + 26]          ; first cluster

        ; The first FAT, whole, over the directory sector.
        mov     ax, [reserved_sectors]
        mov     cx, [sectors_per_fat]
        mov     bx, BUFFER
.fat_sector:
        call    read_sector
        inc     ax
        add     bx, 512
        loop    .fat_sector

        ; Follow the cluster chain; each sector goes to the next 512 bytes
        ; of the program (ES advances, BX stays 0).
        pop     ax
        mov     bx, HANDOVER_LOAD_SEGMENT + 0x10
        mov     es, bx
        xor     bx, bx
.cluster:
        cmp     ax, 0xFF8               ; end of chain
        jae     start_program
        cmp     ax, 2                   ; free, reserved or bad: a broken chain
        jb      bad_file
        cmp     ax, 0xFF0
        jae     bad_file
        push    ax
        dec     ax
        dec     ax
        xor     cx, cx
        mov     cl, [sectors_per_cluster]
        mul     cx
        add     ax, [data_start]
.cluster_sector:
        mov     dx, es                  ; the file must fit what DOS loads
        cmp     dx, HANDOVER_LOAD_SEGMENT + 0x10 + PROGRAM_MAX / 16
        jae     bad_file
        call    read_sector
        inc     ax
        add     dx, 512 / 16
        mov     es, dx
        loop    .cluster_sector
        pop     ax
        ; The next cluster: 12-bit entry at offset cluster * 3 / 2.
        mov     si, ax
        shr     si, 1
        add     si, ax
        mov     dx, [BUFFER + si]
        test    al, 1
        jz      .even
        shr     dx, 4
.even:
        and     dh, 0x0F
        mov     ax, dx
        jmp     .cluster

start_program:
        mov     dl, [boot_drive]
        mov     ax, HANDOVER_LOAD_SEGMENT
        mov     ds, ax
        mov     es, ax
        mov     si, HANDOVER_SI
        mov     di, HANDOVER_DI
        mov     bp, HANDOVER_BP
        jmp     HANDOVER_LOAD_SEGMENT:0x100

; read_sector: reads sector AX (counted from 0) into ES:BX, with retries.
; Keeps all registers. Does not return on failure.
read_sector:
        pusha
        mov     di, READ_TRIES
.try:
        pusha
        xor     dx, dx
        div     word [sectors_per_track]
        mov     cl, dl
        inc     cx                      ; sector, from 1
        xor     dx, dx
        div     word [head_count]
        mov     ch, al                  ; cylinder (floppies have fewer than 256)
        mov     dh, dl                  ; head
        mov     dl, [boot_drive]
        mov     ax, 0x0201
        int     0x13
        popa
        jnc     .done
        push    ax                      ; reset the drive, then try again
        xor     ax, ax
        mov     dl, [boot_drive]
        int     0x13
        pop     ax
        dec     di
        jnz     .try
        mov     si, msg_disk_error
        jmp     fail
.done:
        popa
        ret

not_found:
        mov     si, msg_not_found
        call    print
        mov     si, program_name
        mov     byte [program_name + 11], 0     ; over the signature: we restart anyway
        jmp     fail

bad_file:
        mov     si, msg_bad_file
fail:
        call    print
        mov     si, msg_restart
        call    print
        xor     ax, ax                  ; wait for a key, then let the BIOS boot again
        int     0x16
        int     0x19

; print: writes the NUL-terminated text at DS:SI with the BIOS teletype.
print:
        lodsb
        test    al, al
        jz      .done
        mov     ah, 0x0E
        xor     bx, bx
        int     0x10
        jmp     print
.done:
        ret

msg_disk_error  db "Disk read error", 0
msg_not_found   db "Missing ", 0
msg_bad_file    db "Damaged or too large program file", 0
msg_restart     db 13, 10, "Press a key to restart", 13, 10, 0
data_start      dw 0

        times 0x1F3 - ($ - $$) db 0
program_name    db "RTDEMO  COM"
        dw      0xAA55
