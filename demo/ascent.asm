; Part 16006: the climb. Two ropes hang in the cleft; a ledge juts out
; over the left one, so Ember climbs the left rope (UP and DOWN), swings to
; the right one (RIGHT, LEFT back) and climbs it to the top. Loose rocks
; fall down both ropes, each shaking at the top first; one that strikes
; Ember throws it off the rope, and the climb starts again.
;
; The scene is drawn into the back buffer (page 0xFF) and shown by swapping
; the pair, and its shapes are placed with every operand form of the
; drawing instruction: word, variable, byte and byte+256 x positions, byte,
; variable and word y positions, zoom from a variable and from a byte,
; shapes from the part's own data and from the shared second shape data,
; and the short form, also below the bottom edge (a pebble at its foot).
; Threads 1 and 2 are the two rocks.

.equ THIS_PART, 16006
.equ NEXT_PART, 16007
.equ SCENE_PALETTE, 0
.equ CODE_TEXT, 0x131
.equ FAIL_TEXT, 0x166
.equ ROPE_A, 130
.equ ROPE_B, 190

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
.define mx, v0x30
.define mzoom, v0x31
.define rope, v0x32                ; 0 the left rope, 1 the right one
.define dirheld, v0x33
.define r1, v0x34                  ; the rocks' clocks
.define r2, v0x35
.define rc, v0x36                  ; the rock routine's clock, x, y
.define rx, v0x37
.define ry, v0x38
.define rrope, v0x39

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 5
        seti t, 0
        seti st, 0
        seti ex, ROPE_A
        seti ey, 176
        seti rope, 0
        seti pose, 5
        seti face, 0
        seti dirheld, 1
        seti mx, 200
        seti mzoom, 16
        seti r1, -20                    ; a calm moment before the first rock
        seti r2, 18
        load ins_bass
        load ins_lead
        load ins_drum
        load snd_hit
        load snd_step
        load mod_cave
        music mod_cave, 0, 1
        ; make pages 1 and 2 the display pair: 2 on screen, 1 behind it
        fillpage 2, 1
        display 2
        setthread 1, rock1
        setthread 2, rock2
        setthread 3, show
        yield

scene:
        selectpage 0xFF
        fillpage 0xFF, 1
        draw2 common.star, 30, 20
        draw2 common.star, 120, 40
        draw2 common.star, 210, 30
        draw ascent.moon, mx, 36, mzoom        ; x and zoom from variables
        draw ascent.moon, 70, 60, 24           ; a small moon: zoom from a byte
        draw ascent.cliff, w:-10, w:100        ; x and y as words
        draw ascent.cliff, 300, 100            ; x above 255
        draw ascent.ledge, 270, 190
        draw ascent.rope, ROPE_A, w:100
        draw ascent.rope, ROPE_B, 124          ; y from a byte
        draw ascent.ledge, 118, 92             ; the ledge over the left rope
        draw.s ascent.rock, 100, 230           ; y past 199: lands at (131, 199)
        draw.s ascent.rock, 200, 199
        call draw_ember                        ; y from a variable, second shapes
        yield
        jmp scene

; The rocks: each shakes at the top of its rope for 20 frames, then falls
; 10 pixels a frame and strikes Ember if Ember is on that rope, near it.
rock1:
        mov rc, r1
        seti rx, ROPE_A
        seti rrope, 0
        seti tmp, 48
        call rock
        mov r1, rc
        yield
        jmp rock1
rock2:
        mov rc, r2
        seti rx, ROPE_B
        seti rrope, 1
        seti tmp, 60
        call rock
        mov r2, rc
        yield
        jmp rock2

rock:
        addi rc, 1
        jlt rc, tmp, rk_clock
        seti rc, 0
rk_clock:
        jge rc, 20, rk_fall
        mov rx, rc
        andi rx, 2                      ; shaking
        addi rx, -1
        jeq rrope, 0, rk_a
        addi rx, ROPE_B
        jmp rk_shake
rk_a:
        addi rx, ROPE_A
rk_shake:
        draw ascent.rock, rx, 14
        ret
rk_fall:
        mov ry, rc
        addi ry, -20
        mov etmp, ry
        shl ry, 3
        add ry, etmp
        add ry, etmp
        addi ry, 14
        jgt ry, 210, rk_done
        draw ascent.rock, rx, ry
        jne rope, rrope, rk_done
        jne st, 0, rk_done
        mov etmp, ry
        sub etmp, ey
        jlt etmp, -24, rk_done
        jgt etmp, 8, rk_done
        seti pose, 7
        call fail
rk_done:
        ret

show:
        call draw_hud
        jgt t, 100, shown
        text 0x164, 1, 178, 15
        text 0x165, 1, 188, 15
shown:
        display 0xFF                           ; swap the pair

        jge mzoom, 64, zoomed
        addi mzoom, 1
zoomed:
        jeq st, 1, falling
        jne st, 0, next
        ; UP and DOWN climb, 3 pixels a frame, the pose changing every 4
        mov tmp, VAR_INPUT_UP_DOWN
        jeq tmp, 0, sideways
        add ey, tmp
        add ey, tmp
        add ey, tmp
        mov pose, ey
        shr pose, 2
        andi pose, 1
        addi pose, 5
        mov tmp, ey
        andi tmp, 15
        jgt tmp, 2, limits
        sound snd_step, 14, 12, 0
limits:
        jle ey, 176, low_ok
        seti ey, 176
low_ok:
        jeq rope, 1, on_b
        jge ey, 112, sideways           ; the ledge stops the left rope
        seti ey, 112
        jmp sideways
on_b:
        jgt ey, 40, b_low
        call win
        jmp next
b_low:
        jle ey, 150, sideways           ; the right rope ends above the foot
        seti ey, 150
sideways:
        mov tmp, VAR_INPUT_LEFT_RIGHT
        jeq tmp, 0, let_go
        jeq dirheld, 1, next
        seti dirheld, 1
        jgt tmp, 0, to_b
        seti rope, 0
        seti ex, ROPE_A
        seti face, 1
        jmp next
to_b:
        jgt ey, 150, next               ; too low for the right rope
        seti rope, 1
        seti ex, ROPE_B
        seti face, 0
        jmp next
let_go:
        seti dirheld, 0
        jmp next
falling:
        addi ey, 8                      ; off the rope, down the cleft

next:
        call scene_tick
        yield
        jmp show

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
