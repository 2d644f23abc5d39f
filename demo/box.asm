; Part 16005: the music box. The box plays, and its note flashes on the
; beats, which the music itself marks (mark 1 in channel 3, followed through
; VAR_MUSIC_MARK). Ember must strike it with the lamp (RETURN) on four
; beats in a row; after two the box plays faster. A strike off the beat
; jams the box: the music stops (its looping hum goes on), then `load 0`
; silences every channel and drops the sounds, and the box starts again.
; A beat let pass starts the count again.

.equ THIS_PART, 16005
.equ NEXT_PART, 16006
.equ SCENE_PALETTE, 0
.equ CODE_TEXT, 0x130
.equ FAIL_TEXT, 0x162
.equ ACT_FRAMES, 6
.equ BEAT_FRAMES, 8

.include "shared/vars.inc"
.define beat, v0x30                ; frames left of the beat's window
.define hits, v0x31
.define bob, v0x32
.define ny, v0x33
.define playing, v0x34

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 5
        seti t, 0
        seti st, 0
        seti bob, 0
        seti beat, 0
        seti hits, 0
        seti act, 0
        seti held, 1
        seti ex, 60
        seti ey, 150
        seti pose, 0
        seti face, 0
        load ins_bell
        load ins_bass
        load ins_drone
        load snd_zap
        load snd_hit
        load mod_box
        seti VAR_MUSIC_MARK, 0
        music mod_box, 0, 0
        seti playing, 1

frame:
        fillpage 1, 2
        selectpage 1
        jeq playing, 0, shut
        draw box.box_open, 160, 130
        ; the notes bob; on a beat they flash white and stand high
        addi bob, 1
        jgt beat, 0, flash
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
flash:
        draw box.note_flash, 150, 50
        draw box.note_flash, 190, 56
        jmp drawn
shut:
        draw box.box_shut, 160, 130
drawn:
        call draw_ember
        call draw_hud
        jeq st, 2, sung
        jeq hits, 2, faster
        jeq hits, 3, faster
        text 0x160, 1, 178, 15
        text 0x161, 1, 188, 15
        jmp shown
faster:
        text 0x015, 12, 188, 15
        jmp shown
sung:
        text 0x163, 1, 188, 15
shown:
        display 1

        jne st, 1, beats
        ; jammed: the hum goes on a moment, then every channel falls silent
        jne cd, 12, next
        load 0
        jmp next

beats:
        ; a beat of the music opens a window of BEAT_FRAMES frames
        jne VAR_MUSIC_MARK, 1, no_mark
        seti VAR_MUSIC_MARK, 0
        seti beat, BEAT_FRAMES
        jmp input
no_mark:
        jeq beat, 0, input
        addi beat, -1
        jne beat, 0, input
        seti hits, 0                    ; the beat went by: count again

input:
        jne st, 0, next
        jgt act, 0, acting
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 0, strike
        jmp next
released:
        seti held, 0
        jmp next
strike:
        seti held, 1
        seti act, ACT_FRAMES
        seti pose, 8
        jeq beat, 0, jam
        seti beat, 0
        addi hits, 1
        sound snd_zap, 30, 21, 3
        jne hits, 2, not_two
        music 0, 8813, 0                ; a quicker tempo: 75 ms a row
not_two:
        jlt hits, 4, next
        call win
        seti cd, 40
        jmp next
jam:
        music 0, 0, 0                   ; the music stops; the hum goes on
        seti playing, 0
        call fail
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

.include "shared/ember_box.inc"
