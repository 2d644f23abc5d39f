; Part 16004: the gallery. Pictures are loaded while the part runs: each one
; is unpacked into page 0, and the canvas (a polygon in the copy-from-page-0
; colour) shows whichever picture page 0 holds at that moment. The frame and
; Ember come from the shared second shape data.

.define t, v0x10

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 0
        load ins_bass
        load ins_lead
        load ins_drum
        load mod_cave
        load pic_lake
        music mod_cave, 0, 2            ; the cave's tune, from its second half
        seti t, 0

frame:
        fillpage 1, 4
        selectpage 1
        draw gallery.skirting, 160, 185
        draw gallery.canvas, 160, 80
        draw2 common.frame, 160, 80
        draw gallery.plinth, 272, 176
        draw2 common.ember_lamp, 272, 136
        text 0x012, 2, 150, 15
        jlt t, 60, caption_done
        text 0x013, 2, 162, 13
caption_done:
        display 1
        addi t, 1
        jne t, 60, g1
        load pic_forest                 ; a new picture, in the middle of the part
g1:
        jne t, 120, g2
        load pic_lake
        palette 2                       ; the old picture again, in sepia
g2:
        jne t, 170, g3
        load 16005
g3:
        yield
        jmp frame
