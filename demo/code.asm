; Parts 16008 and 16009: the code-entry screen (both parts run this bytecode).
; The title reaches part 16008 with via_title set: a lobby that explains the
; code key. The code key itself (from any scene but the title) starts part
; 16009, where the interpreter hands the typed letters to VAR_TYPED_CHAR:
; letters fill four places, backspace (8) takes the last one back, and four
; letters are checked against the codes of the scenes.

.define via_title, v0x40
.define n, v0x10
.define c0, v0x11
.define c1, v0x12
.define c2, v0x13
.define c3, v0x14
.define key, v0x15
.define letter, v0x16
.define lx, v0x17
.define msg, v0x18
.define timer, v0x19
.define dest, v0x1A

.equ MSG_NONE, 0
.equ MSG_WRONG, 1
.equ MSG_ACCEPTED, 2

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 3
        jeq via_title, 1, lobby
        seti n, 0
        seti msg, MSG_NONE
        seti dest, 0
        ; The key that opened this screen may have typed a letter too (the
        ; window's code key r types an R): the interpreter has already handed
        ; it over for this frame, so it is dropped before the first look.
        seti VAR_TYPED_CHAR, 0

frame:
        fillpage 1, 0
        selectpage 1
        draw code.panel, 160, 96
        text 0x031, 14, 50, 15
        draw.s code.slot, 100, 118
        draw.s code.slot, 140, 118
        draw.s code.slot, 180, 118
        draw.s code.slot, 220, 118
        jlt n, 1, letters_done
        mov letter, c0
        seti lx, 100
        call draw_letter
        jlt n, 2, letters_done
        mov letter, c1
        seti lx, 140
        call draw_letter
        jlt n, 3, letters_done
        mov letter, c2
        seti lx, 180
        call draw_letter
        jlt n, 4, letters_done
        mov letter, c3
        seti lx, 220
        call draw_letter
letters_done:
        text 0x034, 6, 140, 12
        text 0x036, 7, 184, 10
        jeq msg, MSG_NONE, shown
        jeq msg, MSG_WRONG, wrong_text
        text 0x032, 14, 168, 15
        jmp shown
wrong_text:
        text 0x033, 15, 168, 15
shown:
        display 1
        mov key, VAR_TYPED_CHAR
        jne msg, MSG_NONE, message

        jeq VAR_INPUT_BUTTON, 1, to_title
        jne key, 8, not_back
        jeq n, 0, next
        addi n, -1
        jmp next
not_back:
        jlt key, 'A', next
        jgt key, 'Z', next
        jge n, 4, next
        jeq n, 0, put0
        jeq n, 1, put1
        jeq n, 2, put2
        mov c3, key
        jmp put_done
put0:   mov c0, key
        jmp put_done
put1:   mov c1, key
        jmp put_done
put2:   mov c2, key
put_done:
        addi n, 1
        jlt n, 4, next
        call check_code
        seti timer, 40
        seti msg, MSG_WRONG
        jeq dest, 0, next
        seti timer, 25
        seti msg, MSG_ACCEPTED
        jmp next

; A message is showing: wait, then clear the places or go to the scene.
message:
        djnz timer, next
        jeq msg, MSG_ACCEPTED, go
        seti msg, MSG_NONE
        seti n, 0
        jmp next

next:
        yield
        jmp frame

to_title:
        load 16000
        yield
        jmp frame

go:
        jeq dest, 1, go1
        jeq dest, 2, go2
        jeq dest, 3, go3
        jeq dest, 4, go4
        jeq dest, 5, go5
        jeq dest, 6, go6
        load 16007
        jmp gone
go1:    load 16001
        jmp gone
go2:    load 16002
        jmp gone
go3:    load 16003
        jmp gone
go4:    load 16004
        jmp gone
go5:    load 16005
        jmp gone
go6:    load 16006
gone:
        yield
        jmp frame

; The four letters c0..c3 against the codes; dest = 1..7 for parts
; 16001..16007, 0 for no match. The codes use none of the letters that are
; also quick keys in the window (c d e f o p q r): typing one of those would
; save, load, pause or switch fast mode as well.
check_code:
        seti dest, 0
        jne c0, 'M', not_cave
        jne c1, 'I', not_cave
        jne c2, 'S', not_cave
        jne c3, 'T', not_cave
        seti dest, 1
        ret
not_cave:
        jne c0, 'H', not_lamps
        jne c1, 'A', not_lamps
        jne c2, 'L', not_lamps
        jne c3, 'L', not_lamps
        seti dest, 2
        ret
not_lamps:
        jne c0, 'S', not_tally
        jne c1, 'U', not_tally
        jne c2, 'M', not_tally
        jne c3, 'S', not_tally
        seti dest, 3
        ret
not_tally:
        jne c0, 'T', not_gallery
        jne c1, 'I', not_gallery
        jne c2, 'N', not_gallery
        jne c3, 'T', not_gallery
        seti dest, 4
        ret
not_gallery:
        jne c0, 'S', not_box
        jne c1, 'I', not_box
        jne c2, 'N', not_box
        jne c3, 'G', not_box
        seti dest, 5
        ret
not_box:
        jne c0, 'H', not_climb
        jne c1, 'I', not_climb
        jne c2, 'G', not_climb
        jne c3, 'H', not_climb
        seti dest, 6
        ret
not_climb:
        jne c0, 'H', no_code
        jne c1, 'I', no_code
        jne c2, 'L', no_code
        jne c3, 'L', no_code
        seti dest, 7
no_code:
        ret

; Part 16008, reached from the title: explain the code key.
lobby:
        seti via_title, 0
lobby_frame:
        fillpage 1, 0
        selectpage 1
        draw code.panel, 160, 96
        text 0x035, 6, 52, 15
        text 0x037, 6, 72, 15
        text 0x038, 6, 84, 15
        text 0x039, 6, 96, 15
        text 0x036, 6, 124, 10
        display 1
        jeq VAR_INPUT_BUTTON, 1, to_title
        yield
        jmp lobby_frame

; --- letters: begin
; Draws the letter whose code is in `letter` (A..Z) at x = `lx`.
; Written by scripts/make-demo-code-screen.py.
draw_letter:
        jeq letter, 'A', dl_A
        jeq letter, 'B', dl_B
        jeq letter, 'C', dl_C
        jeq letter, 'D', dl_D
        jeq letter, 'E', dl_E
        jeq letter, 'F', dl_F
        jeq letter, 'G', dl_G
        jeq letter, 'H', dl_H
        jeq letter, 'I', dl_I
        jeq letter, 'J', dl_J
        jeq letter, 'K', dl_K
        jeq letter, 'L', dl_L
        jeq letter, 'M', dl_M
        jeq letter, 'N', dl_N
        jeq letter, 'O', dl_O
        jeq letter, 'P', dl_P
        jeq letter, 'Q', dl_Q
        jeq letter, 'R', dl_R
        jeq letter, 'S', dl_S
        jeq letter, 'T', dl_T
        jeq letter, 'U', dl_U
        jeq letter, 'V', dl_V
        jeq letter, 'W', dl_W
        jeq letter, 'X', dl_X
        jeq letter, 'Y', dl_Y
        jeq letter, 'Z', dl_Z
        ret
dl_A:
        draw code.letter_A, lx, 100
        ret
dl_B:
        draw code.letter_B, lx, 100
        ret
dl_C:
        draw code.letter_C, lx, 100
        ret
dl_D:
        draw code.letter_D, lx, 100
        ret
dl_E:
        draw code.letter_E, lx, 100
        ret
dl_F:
        draw code.letter_F, lx, 100
        ret
dl_G:
        draw code.letter_G, lx, 100
        ret
dl_H:
        draw code.letter_H, lx, 100
        ret
dl_I:
        draw code.letter_I, lx, 100
        ret
dl_J:
        draw code.letter_J, lx, 100
        ret
dl_K:
        draw code.letter_K, lx, 100
        ret
dl_L:
        draw code.letter_L, lx, 100
        ret
dl_M:
        draw code.letter_M, lx, 100
        ret
dl_N:
        draw code.letter_N, lx, 100
        ret
dl_O:
        draw code.letter_O, lx, 100
        ret
dl_P:
        draw code.letter_P, lx, 100
        ret
dl_Q:
        draw code.letter_Q, lx, 100
        ret
dl_R:
        draw code.letter_R, lx, 100
        ret
dl_S:
        draw code.letter_S, lx, 100
        ret
dl_T:
        draw code.letter_T, lx, 100
        ret
dl_U:
        draw code.letter_U, lx, 100
        ret
dl_V:
        draw code.letter_V, lx, 100
        ret
dl_W:
        draw code.letter_W, lx, 100
        ret
dl_X:
        draw code.letter_X, lx, 100
        ret
dl_Y:
        draw code.letter_Y, lx, 100
        ret
dl_Z:
        draw code.letter_Z, lx, 100
        ret
; --- letters: end
