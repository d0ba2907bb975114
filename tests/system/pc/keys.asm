; KEYS.COM: types keys in advance for the program that DOS runs next, by
; putting them into the BIOS keyboard buffer (interrupt 16h, function 05h).
;
;   KEYS text
;
; Each character of text is one key; \e is ESC, \r Enter, \u the Up arrow,
; \\ a backslash. The buffer holds 15 keys. Exit code 0, or 1 when the buffer
; was full or an escape was unknown.

bits 16
org 0x100

        mov     si, 0x81                ; command tail, ended by CR
.skip:  lodsb                           ; the blanks before the text
        cmp     al, ' '
        je      .skip
        cmp     al, 9
        je      .skip
        dec     si

.next:  lodsb
        cmp     al, 13
        je      .done
        xor     ch, ch                  ; scan code 0: only the character counts
        mov     cl, al
        cmp     al, '\'
        jne     .store
        lodsb
        mov     cx, 0x011B              ; ESC
        cmp     al, 'e'
        je      .store
        mov     cx, 0x4800              ; Up: character 0, scan code 48h
        cmp     al, 'u'
        je      .store
        mov     cx, 0x1C0D              ; Enter
        cmp     al, 'r'
        je      .store
        mov     cx, 0x2B5C              ; backslash
        cmp     al, '\'
        jne     .fail
.store: mov     ah, 0x05
        int     0x16
        test    al, al                  ; 1: the buffer is full
        jz      .next
.fail:  mov     ax, 0x4C01
        int     0x21
.done:  mov     ax, 0x4C00
        int     0x21
