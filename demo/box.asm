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

.define g_time, v0x60
.define g_mins, v0x61
.define g_retries, v0x62
.define g_secret, v0x63
.define ex, v0x50
.define ey, v0x51
.define pose, v0x52
.define face, v0x53
.define anim, v0x54
.define etmp, v0x55
.define t, v0x20
.define st, v0x21
.define cd, v0x22
.define tmp, v0x23
.define held, v0x24                ; the button was down in the last frame
.define act, v0x25                 ; frames left of raising the lamp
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

; --- scene: begin
; Written by scripts/make-demo-ember.py. Each scene defines THIS_PART,
; NEXT_PART, SCENE_PALETTE, CODE_TEXT and FAIL_TEXT with .equ, and the names
; t (frames since the scene began), st (0 playing, 1 failed, 2 leaving) and
; cd (the countdown of states 1 and 2).

; Draws what every scene shows over its picture: the checkpoint code in the
; first four seconds, the fail message while Ember is hurt.
draw_hud:
        jgt t, 100, hud_code
        text CODE_TEXT, 1, 2, 15
hud_code:
        jne st, 1, hud_done
        text FAIL_TEXT, 1, 12, 15
hud_done:
        ret

; Once a frame, after the display: the run's clock (g_time counts the
; frames of the current minute, g_mins the minutes), the fade-in, and the
; countdowns: a failed scene starts again (one retry more) a second after
; the fault, a finished one fades out and leads to the next.
scene_tick:
        addi g_time, 1
        jlt g_time, 1500, st_clock
        seti g_time, 0
        addi g_mins, 1
st_clock:
        addi t, 1
        jne t, 3, st_fade1
        palette 6
st_fade1:
        jne t, 6, st_fade2
        palette SCENE_PALETTE
st_fade2:
        jeq st, 0, st_done
        djnz cd, st_wait
        jeq st, 1, st_retry
        load NEXT_PART
        ret
st_retry:
        addi g_retries, 1
        load THIS_PART
        ret
st_wait:
        jne st, 2, st_done
        jne cd, 8, st_out
        palette 6
st_out:
        jne cd, 4, st_done
        palette 5
st_done:
        ret

; Ember is hurt: the scene turns red, a thud on channel 0, and a second
; later it starts again.
fail:
        jne st, 0, fail_done
        seti st, 1
        seti cd, 25
        palette 7
        sound snd_hit, 10, 36, 0
fail_done:
        ret

; The screen is solved: a fade and the next scene.
win:
        jne st, 0, win_done
        seti st, 2
        seti cd, 12
win_done:
        ret
; --- scene: end

; --- ember: begin
; Written by scripts/make-demo-ember.py.
; Draws Ember at (ex, ey) in pose 0 standing, 1..4 walking, 5..6
; climbing, 7 falling, 8 raising the lamp; face 0 right, 1 left.
draw_ember:
        jeq face, 1, em_left
        jeq pose, 0, em_idle_r
        jeq pose, 1, em_walk0_r
        jeq pose, 2, em_walk1_r
        jeq pose, 3, em_walk2_r
        jeq pose, 4, em_walk3_r
        jeq pose, 5, em_climb0_r
        jeq pose, 6, em_climb1_r
        jeq pose, 7, em_fall_r
        draw box.em_lamp_r, ex, ey
        ret
em_idle_r:
        draw box.em_idle_r, ex, ey
        ret
em_walk0_r:
        draw box.em_walk0_r, ex, ey
        ret
em_walk1_r:
        draw box.em_walk1_r, ex, ey
        ret
em_walk2_r:
        draw box.em_walk2_r, ex, ey
        ret
em_walk3_r:
        draw box.em_walk3_r, ex, ey
        ret
em_climb0_r:
        draw box.em_climb0_r, ex, ey
        ret
em_climb1_r:
        draw box.em_climb1_r, ex, ey
        ret
em_fall_r:
        draw box.em_fall_r, ex, ey
        ret
em_left:
        jeq pose, 0, em_idle_l
        jeq pose, 1, em_walk0_l
        jeq pose, 2, em_walk1_l
        jeq pose, 3, em_walk2_l
        jeq pose, 4, em_walk3_l
        jeq pose, 5, em_climb0_l
        jeq pose, 6, em_climb1_l
        jeq pose, 7, em_fall_l
        draw box.em_lamp_l, ex, ey
        ret
em_idle_l:
        draw box.em_idle_l, ex, ey
        ret
em_walk0_l:
        draw box.em_walk0_l, ex, ey
        ret
em_walk1_l:
        draw box.em_walk1_l, ex, ey
        ret
em_walk2_l:
        draw box.em_walk2_l, ex, ey
        ret
em_walk3_l:
        draw box.em_walk3_l, ex, ey
        ret
em_climb0_l:
        draw box.em_climb0_l, ex, ey
        ret
em_climb1_l:
        draw box.em_climb1_l, ex, ey
        ret
em_fall_l:
        draw box.em_fall_l, ex, ey
        ret

; Walks Ember with the left and right arrows, 4 pixels a frame: turns
; it, steps through the walking frames (a step sound on channel 0
; every fourth frame) or stands.
walk_ember:
        mov etmp, VAR_INPUT_LEFT_RIGHT
        jeq etmp, 0, we_stand
        seti face, 0
        jgt etmp, 0, we_go
        seti face, 1
we_go:
        shl etmp, 2
        add ex, etmp
        addi anim, 1
        mov pose, anim
        shr pose, 1
        andi pose, 3
        addi pose, 1
        mov etmp, anim
        andi etmp, 3
        jne etmp, 1, we_done
        sound snd_step, 20, 14, 0
we_done:
        ret
we_stand:
        seti pose, 0
        ret
; --- ember: end
