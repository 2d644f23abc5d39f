; Part 16004: the gallery. Old pictures of the hill hang in a frame, faded
; to sepia; they change every two seconds. Ember's lamp, raised while the
; valley shows, brings the colours back and opens a door behind it; raised
; at any other picture, the picture falls and the gallery starts again.
;
; The pictures are loaded while the part runs: each one is unpacked into
; page 0, and the canvas (a polygon in the copy-from-page-0 colour) shows
; whichever picture page 0 holds at that moment. The frame and Ember come
; from the shared second shape data.

.equ THIS_PART, 16004
.equ NEXT_PART, 16005
.equ SCENE_PALETTE, 2
.equ CODE_TEXT, 0x12F
.equ FAIL_TEXT, 0x144
.equ ACT_FRAMES, 10
.equ SHOW_FRAMES, 50

.include "shared/vars.inc"
.define pic, v0x30                 ; 0 lake, 1 forest, 2 valley
.define pt, v0x31                  ; frames the picture has shown
.define drop, v0x32                ; how far the fallen picture has dropped

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 5
        load ins_bass
        load ins_lead
        load ins_drum
        load snd_zap
        load snd_hit
        load ins_bell
        load mod_cave
        load pic_lake
        music mod_cave, 0, 2            ; the cave's tune, from its second half
        seti t, 0
        seti st, 0
        seti pic, 0
        seti pt, 0
        seti drop, 0
        seti act, 0
        seti held, 1
        seti ex, 272
        seti ey, 136
        seti pose, 0
        seti face, 1

frame:
        fillpage 1, 4
        selectpage 1
        draw gallery.skirting, 160, 185
        mov tmp, drop
        addi tmp, 80
        draw gallery.canvas, 160, tmp
        draw2 common.frame, 160, tmp
        draw gallery.plinth, 272, 176
        call draw_ember
        call draw_hud
        jeq st, 2, bright
        text 0x142, 1, 158, 15
        text 0x143, 1, 168, 13
        jmp shown
bright:
        text 0x15F, 1, 168, 15
shown:
        display 1

        jne st, 1, still
        addi drop, 6                    ; the wrong picture falls
still:
        jne st, 0, next
        ; the next picture every SHOW_FRAMES frames
        addi pt, 1
        jlt pt, SHOW_FRAMES, input
        seti pt, 0
        addi pic, 1
        jlt pic, 3, p_load
        seti pic, 0
p_load:
        jeq pic, 0, p_lake
        jeq pic, 1, p_forest
        load pic_valley
        jmp input
p_lake:
        load pic_lake
        jmp input
p_forest:
        load pic_forest

input:
        jgt act, 0, acting
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 0, raise
        jmp next
released:
        seti held, 0
        jmp next
raise:
        seti held, 1
        seti act, ACT_FRAMES
        seti pose, 8
        sound snd_zap, 24, 30, 0
        jeq pic, 2, valley
        call fail
        jmp next
valley:
        call win
        seti cd, 30
        palette 0                       ; the colours come back
        sound ins_bell, 28, 24, 0
        jmp next
acting:
        addi act, -1
        jne act, 0, next
        seti pose, 0

next:
        call scene_tick
        yield
        jmp frame

.include "shared/scene.inc"

.include "shared/ember_common.inc"
