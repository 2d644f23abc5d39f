; Part 16003: the tally machine, a lock with a secret number. Ember sets
; the lock with UP and DOWN and tries it with RETURN; six lights compare the
; lock with the secret (=, not =, >, >=, <, <=). A wrong try sparks and the
; machine starts again, with another secret. The lock's bar grows with the
; number (a zoom from a variable); the lights are drawn by a subroutine that
; calls another, their positions come from shifts and additions.

.equ THIS_PART, 16003
.equ NEXT_PART, 16004
.equ SCENE_PALETTE, 0
.equ CODE_TEXT, 0x12E
.equ FAIL_TEXT, 0x13F
.equ ACT_FRAMES, 10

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
.define n, v0x30                   ; the lock
.define secret, v0x31
.define i, v0x32
.define lit, v0x33
.define lx, v0x34
.define zoom, v0x35
.define dirheld, v0x36             ; UP or DOWN was down in the last frame
.define num, v0x38
.define nx, v0x39
.define ny, v0x3A
.define nd, v0x3B
.define ntmp, v0x3C

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 5
        seti t, 0
        seti st, 0
        seti n, 0
        seti act, 0
        seti held, 1
        seti dirheld, 1
        seti ex, 24
        seti ey, 150
        seti pose, 0
        seti face, 0
        ; the secret: 11 at the first try, another at each retry (5 more,
        ; 0..15 round)
        mov secret, g_retries
        shl secret, 2
        add secret, g_retries
        addi secret, 11
        andi secret, 15
        load ins_bass
        load ins_lead
        load ins_drum
        load snd_zap
        load snd_hit
        load ins_bell
        load mod_cave
        music mod_cave, 0, 0

frame:
        fillpage 2, 0
        selectpage 2
        draw tally.case, 160, 92
        call draw_ember
        ; light 0: n = secret
        seti i, 0
        seti lit, 0
        jne n, secret, l0
        seti lit, 1
l0:     call light
        ; light 1: n != secret
        seti i, 1
        seti lit, 1
        jeq n, secret, l1
        seti lit, 0
l1:     call light
        ; light 2: n > secret
        seti i, 2
        seti lit, 0
        jle n, secret, l2
        seti lit, 1
l2:     call light
        ; light 3: n >= secret
        seti i, 3
        seti lit, 0
        jlt n, secret, l3
        seti lit, 1
l3:     call light
        ; light 4: n < secret
        seti i, 4
        seti lit, 0
        jge n, secret, l4
        seti lit, 1
l4:     call light
        ; light 5: n <= secret
        seti i, 5
        seti lit, 0
        jgt n, secret, l5
        seti lit, 1
l5:     call light
        ; the lock's bar: zoom = (n * 3) OR 4 ... its left end stays near x = 60
        mov zoom, n
        shl zoom, 1
        add zoom, n
        shl zoom, 1
        ori zoom, 4
        mov tmp, zoom
        shr tmp, 1                      ; the bar is 200 wide at zoom 64
        add tmp, zoom
        addi tmp, 60
        mov lx, tmp
        andi lx, 0x1FF
        draw tally.bar, lx, 130, zoom
        mov num, n
        seti nx, 282
        seti ny, 130
        call draw_number
        text 0x011, 0, 100, 15
        call draw_hud
        jeq st, 2, opened
        text 0x13D, 1, 158, 15
        text 0x13E, 1, 168, 15
        text 0x141, 1, 178, 15
        jmp shown
opened:
        text 0x140, 1, 168, 15
shown:
        display 2

        jne st, 0, next
        jgt act, 0, acting
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 0, try
        jmp turn
released:
        seti held, 0
turn:
        ; one step a press: UP adds one, DOWN takes one (0..15)
        jeq VAR_INPUT_UP_DOWN, 0, let_go
        jeq dirheld, 1, next
        seti dirheld, 1
        sub n, VAR_INPUT_UP_DOWN
        andi n, 15
        sound snd_zap, 36, 12, 0
        jmp next
let_go:
        seti dirheld, 0
        jmp next

try:
        seti held, 1
        seti act, ACT_FRAMES
        seti pose, 8
        jeq n, secret, right
        call fail
        jmp next
right:
        sound ins_bell, 24, 24, 0
        call win
        seti cd, 30
        jmp next

acting:
        addi act, -1
        jne act, 0, next
        seti pose, 0

next:
        call scene_tick
        yield
        jmp frame

; Draws light i (0..5) lit or dark: x = 40 + i * 48.
light:
        mov lx, i
        shl lx, 4
        mov tmp, lx
        add lx, tmp
        add lx, tmp
        addi lx, 40
        call bulb
        ret

bulb:
        jeq lit, 0, b_off
        draw tally.light_on, lx, 70
        ret
b_off:
        draw tally.light_off, lx, 70
        ret

; --- digits: begin
; Written by scripts/make-demo-ember.py.
; Draws the number in num (0..99, two digits) with its last digit's
; middle at (nx, ny); nd and ntmp are its own.
draw_number:
        mov ntmp, num
        seti nd, 0
dn_tens:
        jlt ntmp, 10, dn_ones
        addi ntmp, -10
        addi nd, 1
        jmp dn_tens
dn_ones:
        addi nx, -20
        call draw_digit
        addi nx, 20
        mov nd, ntmp
draw_digit:
        jeq nd, 0, dd_0
        jeq nd, 1, dd_1
        jeq nd, 2, dd_2
        jeq nd, 3, dd_3
        jeq nd, 4, dd_4
        jeq nd, 5, dd_5
        jeq nd, 6, dd_6
        jeq nd, 7, dd_7
        jeq nd, 8, dd_8
        draw2 common.digit9, nx, ny
        ret
dd_0:
        draw2 common.digit0, nx, ny
        ret
dd_1:
        draw2 common.digit1, nx, ny
        ret
dd_2:
        draw2 common.digit2, nx, ny
        ret
dd_3:
        draw2 common.digit3, nx, ny
        ret
dd_4:
        draw2 common.digit4, nx, ny
        ret
dd_5:
        draw2 common.digit5, nx, ny
        ret
dd_6:
        draw2 common.digit6, nx, ny
        ret
dd_7:
        draw2 common.digit7, nx, ny
        ret
dd_8:
        draw2 common.digit8, nx, ny
        ret
; --- digits: end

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
