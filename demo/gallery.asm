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
        draw2 common.em_lamp_r, ex, ey
        ret
em_idle_r:
        draw2 common.em_idle_r, ex, ey
        ret
em_walk0_r:
        draw2 common.em_walk0_r, ex, ey
        ret
em_walk1_r:
        draw2 common.em_walk1_r, ex, ey
        ret
em_walk2_r:
        draw2 common.em_walk2_r, ex, ey
        ret
em_walk3_r:
        draw2 common.em_walk3_r, ex, ey
        ret
em_climb0_r:
        draw2 common.em_climb0_r, ex, ey
        ret
em_climb1_r:
        draw2 common.em_climb1_r, ex, ey
        ret
em_fall_r:
        draw2 common.em_fall_r, ex, ey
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
        draw2 common.em_lamp_l, ex, ey
        ret
em_idle_l:
        draw2 common.em_idle_l, ex, ey
        ret
em_walk0_l:
        draw2 common.em_walk0_l, ex, ey
        ret
em_walk1_l:
        draw2 common.em_walk1_l, ex, ey
        ret
em_walk2_l:
        draw2 common.em_walk2_l, ex, ey
        ret
em_walk3_l:
        draw2 common.em_walk3_l, ex, ey
        ret
em_climb0_l:
        draw2 common.em_climb0_l, ex, ey
        ret
em_climb1_l:
        draw2 common.em_climb1_l, ex, ey
        ret
em_fall_l:
        draw2 common.em_fall_l, ex, ey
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
