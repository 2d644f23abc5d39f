; Part 16005: the music box. The box plays, and its note flashes on the
; beats, which the music itself marks (mark cells in channel 3, followed
; through VAR_MUSIC_MARK). Ember must strike it with the lamp (RETURN) on
; the beats, a verse at a time, four verses in all: four beats in a row
; (after two the box plays faster), then six in a row at the fast pace,
; then five gold notes in a row while blue ones, which must be let pass,
; come between them, then six such gold notes at a quicker pace. A strike off the beat or on a blue note jams the box:
; the music stops (its looping hum goes on), then `load 0` silences every
; channel and drops the sounds, and the verse starts again. A gold beat let
; pass starts the count again; the pips above the box show it. Thread 1
; follows the music's marks and opens and closes the beats' windows;
; thread 0 draws and takes the strikes.

.equ THIS_PART, 16005
.equ NEXT_PART, 16006
.equ SCENE_PALETTE, 0
.equ CODE_TEXT, 0x130
.equ FAIL_TEXT, 0x162
.equ ACT_FRAMES, 6
.equ BEAT_FRAMES, 8
.equ MARK_BEAT, 1                  ; the first two verses' beats
.equ MARK_GOLD, 3                  ; the third verse's notes to strike
.equ MARK_BLUE, 4                  ; and to let pass
.equ FAST_TEMPO, 8813              ; 75 ms a row
.equ GOLD_TEMPO, 14100             ; 120 ms a row
.equ LAST_TEMPO, 10575             ; 90 ms a row
.equ GOLD_ORDER, 8                 ; where the third verse's song begins

.include "shared/vars.inc"
.define beat, v0x30                ; frames left of the beat's window
.define hits, v0x31
.define bob, v0x32
.define ny, v0x33
.define playing, v0x34
.define need, v0x35                ; beats in a row the verse asks for
.define blue, v0x36                ; 1 while the window is a blue note's
.define mark, v0x37
.define px, v0x38
; thread 1 opens the windows, thread 0 strikes in them
.shared beat, blue, hits, playing

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 5
        seti t, 0
        seti st, 0
        seti bob, 0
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
        call room_resume
        call setup_room
        setthread 1, beats

frame:
        jne st, 4, drawing
        jne cd, ROOM_IN, drawing
        call setup_room                 ; the next verse, while it is dark
drawing:
        fillpage 1, 2
        selectpage 1
        jeq playing, 0, shut
        draw box.box_open, 160, 130
        ; the notes bob; on a beat they flash and stand high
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
        jeq blue, 1, flash_blue
        jlt room, 2, flash_white
        draw box.note_gold, 150, 50
        draw box.note_gold, 190, 56
        jmp drawn
flash_blue:
        draw box.note_blue, 150, 50
        draw box.note_blue, 190, 56
        jmp drawn
flash_white:
        draw box.note_flash, 150, 50
        draw box.note_flash, 190, 56
        jmp drawn
shut:
        draw box.box_shut, 160, 130
drawn:
        call draw_pips
        call draw_ember
        call draw_hud
        call draw_goal
        display 1

        jne st, 1, input
        ; jammed: the hum goes on a moment, then every channel falls silent
        jne cd, 12, next
        load 0
        jmp next

; Thread 1, after the display: the music's marks and the beats' windows.
beats:
        ; a mark of the music opens a window of BEAT_FRAMES frames
        mov mark, VAR_MUSIC_MARK
        jeq mark, 0, no_mark
        seti VAR_MUSIC_MARK, 0
        jne mark, MARK_BLUE, gold_mark
        jlt room, 2, beaten             ; the first verses have no blue notes
        seti blue, 1
        seti beat, BEAT_FRAMES
        jmp beaten
gold_mark:
        jeq mark, MARK_BEAT, open
        jne mark, MARK_GOLD, beaten
open:
        seti blue, 0
        seti beat, BEAT_FRAMES
        jmp beaten
no_mark:
        jeq beat, 0, beaten
        addi beat, -1
        jne beat, 0, beaten
        jeq blue, 1, beaten             ; a blue note let pass: well done
        seti hits, 0                    ; the beat went by: count again
beaten:
        yield
        jmp beats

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
        jeq blue, 1, jam
        seti beat, 0
        addi hits, 1
        sound snd_zap, 30, 21, 3
        jne room, 0, counted
        jne hits, 2, counted
        music 0, FAST_TEMPO, 0          ; a quicker tempo
counted:
        jlt hits, need, next
        jlt room, 3, verse_done
        call win
        seti cd, 40
        jmp next
verse_done:
        call next_room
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

; The verse's song, pace and count: four beats from the start of the song,
; six at the fast pace, five gold notes from the song's second half, six
; of them at a quicker pace.
setup_room:
        seti hits, 0
        seti act, 0                     ; the lamp comes down between rooms
        seti pose, 0
        seti beat, 0
        seti blue, 0
        seti playing, 1
        seti VAR_MUSIC_MARK, 0
        jeq room, 0, @first
        jeq room, 1, @second
        jeq room, 2, @third
        seti need, 6
        music mod_box, 0, GOLD_ORDER
        music 0, LAST_TEMPO, 0
        ret
@third:
        seti need, 5
        music mod_box, 0, GOLD_ORDER
        music 0, GOLD_TEMPO, 0
        ret
@first:
        seti need, 4
        music mod_box, 0, 0
        ret
@second:
        seti need, 6
        music mod_box, 0, 0
        music 0, FAST_TEMPO, 0
        ret

; A pip for each beat the verse asks for, lit for those struck so far.
draw_pips:
        jeq st, 2, @done
        seti tmp, 0
        mov px, need
        shl px, 3                       ; centred: 16 pixels a pip
        seti ny, 160
        sub ny, px
@pip:
        jlt tmp, hits, @lit
        draw box.pip_dark, ny, 30
        jmp @on
@lit:
        draw box.pip_lit, ny, 30
@on:
        addi ny, 16
        addi tmp, 1
        jlt tmp, need, @pip
@done:
        ret

; The verse's number in the corner and its rule at the bottom.
draw_goal:
        jeq st, 2, @sung
        jeq room, 0, @first
        jeq room, 1, @second
        jeq room, 2, @third
        text 0x1D0, 30, 2, 13
        text 0x1D1, 1, 178, 15
        text 0x1D2, 1, 188, 15
        ret
@third:
        text 0x1BB, 30, 2, 13
        text 0x1BE, 1, 178, 15
        text 0x1BF, 1, 188, 15
        ret
@second:
        text 0x1BA, 30, 2, 13
        text 0x1BC, 1, 178, 15
        text 0x1BD, 1, 188, 15
        ret
@first:
        text 0x1B9, 30, 2, 13
        jeq hits, 2, @faster
        jeq hits, 3, @faster
        text 0x160, 1, 178, 15
        text 0x161, 1, 188, 15
        ret
@faster:
        text 0x015, 12, 188, 15
        ret
@sung:
        text 0x163, 1, 188, 15
        ret

.include "shared/scene.inc"

.include "shared/ember_box.inc"
