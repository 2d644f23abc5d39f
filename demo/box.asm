; Part 16005: the music box. The music is started, played faster and
; stopped (its looping hum goes on), then load 0 silences every channel and
; drops the sound resources between two sequences, and the music is loaded
; and started once more from order 2.

.define t, v0x10
.define playing, v0x11
.define bob, v0x12
.define ny, v0x13
.define caption, v0x14

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 0
        seti t, 0
        seti bob, 0
        call first_sequence

frame:
        fillpage 1, 2
        selectpage 1
        jeq playing, 0, shut
        draw box.box_open, 160, 130
        ; the note bobs: ny = 60 + (bob AND 15)
        addi bob, 1
        mov ny, bob
        andi ny, 15
        addi ny, 60
        draw box.note, 150, ny
        mov ny, bob
        shr ny, 1
        andi ny, 7
        addi ny, 70
        draw box.note, 190, ny
        jmp drawn
shut:
        draw box.box_shut, 160, 130
drawn:
        call draw_caption
        display 1
        addi t, 1
        jne t, 100, b1
        music 0, 8813, 0                ; a quicker tempo: 75 ms a row
        seti caption, 1
b1:
        jne t, 170, b2
        music 0, 0, 0                   ; the music stops; the hum goes on
        seti caption, 2
        seti playing, 0
b2:
        jne t, 190, b3
        load 0                          ; silence every channel, drop the sounds
        seti caption, 3
b3:
        jne t, 240, b4
        call second_sequence
b4:
        jne t, 320, b5
        load 16006
b5:
        yield
        jmp frame

first_sequence:
        load ins_bell
        load ins_bass
        load ins_drone
        load mod_box
        music mod_box, 0, 0
        seti playing, 1
        seti caption, 0
        ret

second_sequence:
        load ins_bell
        load ins_bass
        load ins_drone
        load mod_box
        music mod_box, 0, 2
        seti playing, 1
        seti caption, 4
        ret

draw_caption:
        jeq caption, 0, c0
        jeq caption, 1, c1
        jeq caption, 2, c2
        jeq caption, 3, c3
        text 0x018, 4, 188, 15
        ret
c0:     text 0x014, 4, 188, 15
        ret
c1:     text 0x015, 4, 188, 15
        ret
c2:     text 0x016, 4, 188, 15
        ret
c3:     text 0x017, 4, 188, 15
        ret
