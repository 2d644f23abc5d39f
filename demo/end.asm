; Part 16007: the summit and the end. The wind blows in gusts across the
; top: Ember walks against it to the great lamp and holds RETURN beside it
; until it takes fire; a gust that throws Ember off the left edge ends the
; try. Once the lamp burns, the valley below wakes, house by house: each
; house is a thread of its own (threads 10 to 33), lit after its own delay
; and growing into place with a zoom, while the lamp's glow grows with
; another. Then the end: the time of the run, the retries and the secret,
; and RETURN back to the title.

.equ THIS_PART, 16007
.equ NEXT_PART, 16000
.equ SCENE_PALETTE, 0
.equ CODE_TEXT, 0x132
.equ FAIL_TEXT, 0x169
.equ LAMP_X, 240
.equ CHARGE_FRAMES, 25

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
.define gust, v0x30                ; the wind's clock: a gust in its last 20 frames
.define charge, v0x31              ; frames RETURN has been held by the lamp
.define ft, v0x32                  ; frames since the lamp took fire
.define glow, v0x33
.define hx, v0x34
.define hy, v0x35
.define hd, v0x36
.define hz, v0x37
.define num, v0x38
.define nx, v0x39
.define ny, v0x3A
.define nd, v0x3B
.define ntmp, v0x3C
.define secs, v0x3D
.define phase, v0x3E               ; 0 the ridge, 1 the valley wakes, 2 the end

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 5
        load ins_bell
        load ins_bass
        load ins_lead
        load ins_drum
        load snd_step
        load snd_hit
        load snd_wind
        load snd_zap
        load mod_cave
        load pic_summit
        music mod_cave, 0, 2
        seti t, 0
        seti st, 0
        seti phase, 0
        seti gust, 0
        seti charge, 0
        seti ft, 0
        seti ex, 30
        seti ey, 150
        seti pose, 0
        seti face, 0
        seti act, 0
        seti held, 1
        setthread 40, show
        yield

frame:
        jeq phase, 2, the_end
        copypage 0, 1
        selectpage 1
        jeq phase, 0, unlit
        ; the lamp's glow grows (zoom from a variable)
        jge glow, 64, glown
        addi glow, 2
glown:
        draw end.beacon, LAMP_X, 110, glow
        jmp lamp_done
unlit:
        draw end.beacon_dark, LAMP_X, 110
lamp_done:
        jlt gust, 60, calm
        draw end.streaks, 140, 120
calm:
        call draw_ember
        jeq phase, 1, waking
        call draw_hud
        jgt t, 100, shown
        text 0x167, 1, 178, 15
        text 0x168, 1, 188, 15
        jmp shown
waking:
        text 0x16A, 1, 20, 15
        text 0x16B, 1, 30, 15
shown:
        ; the houses draw themselves in threads 10 to 33, then thread 40 shows
        yield
        jmp frame

the_end:
        fillpage 1, 0
        selectpage 1
        draw2 common.lamp_lit, 160, 60
        text 0x01A, 16, 14, 15
        text 0x16C, 8, 104, 13
        mov num, g_mins
        seti nx, 200
        seti ny, 110
        call draw_number
        draw end.colon, 212, 110
        mov num, secs
        seti nx, 244
        call draw_number
        text 0x16D, 8, 134, 13
        mov num, g_retries
        jlt num, 99, few
        seti num, 99
few:
        seti nx, 244
        seti ny, 140
        call draw_number
        jeq g_secret, 0, no_star
        text 0x16E, 8, 160, 14
        jmp starred
no_star:
        text 0x16F, 8, 160, 7
starred:
        text 0x01C, 8, 176, 15
        text 0x036, 7, 188, 11
        yield
        jmp frame

; The houses of the valley: dark until their time, then lit, growing from
; a spark to full size.

house:
        jne phase, 1, h_done
        mov hz, ft
        sub hz, hd
        jlt hz, 0, h_dark
        shl hz, 2
        jle hz, 64, h_zoom
        seti hz, 64
h_zoom:
        draw end.house_lit, hx, hy, hz
        ret
h_dark:
        draw end.house_dark, hx, hy
h_done:
        ret

house0:
        seti hx, 14
        seti hy, 182
        seti hd, 4
        call house
        yield
        jmp house0
house1:
        seti hx, 32
        seti hy, 192
        seti hd, 114
        call house
        yield
        jmp house1
house2:
        seti hx, 38
        seti hy, 182
        seti hd, 14
        call house
        yield
        jmp house2
house3:
        seti hx, 56
        seti hy, 192
        seti hd, 104
        call house
        yield
        jmp house3
house4:
        seti hx, 62
        seti hy, 182
        seti hd, 24
        call house
        yield
        jmp house4
house5:
        seti hx, 80
        seti hy, 192
        seti hd, 94
        call house
        yield
        jmp house5
house6:
        seti hx, 86
        seti hy, 182
        seti hd, 34
        call house
        yield
        jmp house6
house7:
        seti hx, 104
        seti hy, 192
        seti hd, 84
        call house
        yield
        jmp house7
house8:
        seti hx, 110
        seti hy, 182
        seti hd, 44
        call house
        yield
        jmp house8
house9:
        seti hx, 128
        seti hy, 192
        seti hd, 74
        call house
        yield
        jmp house9
house10:
        seti hx, 134
        seti hy, 182
        seti hd, 54
        call house
        yield
        jmp house10
house11:
        seti hx, 152
        seti hy, 192
        seti hd, 64
        call house
        yield
        jmp house11
house12:
        seti hx, 158
        seti hy, 182
        seti hd, 64
        call house
        yield
        jmp house12
house13:
        seti hx, 176
        seti hy, 192
        seti hd, 54
        call house
        yield
        jmp house13
house14:
        seti hx, 182
        seti hy, 182
        seti hd, 74
        call house
        yield
        jmp house14
house15:
        seti hx, 200
        seti hy, 192
        seti hd, 44
        call house
        yield
        jmp house15
house16:
        seti hx, 206
        seti hy, 182
        seti hd, 84
        call house
        yield
        jmp house16
house17:
        seti hx, 224
        seti hy, 192
        seti hd, 34
        call house
        yield
        jmp house17
house18:
        seti hx, 230
        seti hy, 182
        seti hd, 94
        call house
        yield
        jmp house18
house19:
        seti hx, 248
        seti hy, 192
        seti hd, 24
        call house
        yield
        jmp house19
house20:
        seti hx, 254
        seti hy, 182
        seti hd, 104
        call house
        yield
        jmp house20
house21:
        seti hx, 272
        seti hy, 192
        seti hd, 14
        call house
        yield
        jmp house21
house22:
        seti hx, 278
        seti hy, 182
        seti hd, 114
        call house
        yield
        jmp house22
house23:
        seti hx, 296
        seti hy, 192
        seti hd, 4
        call house
        yield
        jmp house23

; Thread 40, after the houses: shows the page and moves the game on.
show:
        display 1
        jeq phase, 0, ridge
        jeq phase, 2, ended
        ; the valley wakes; a chime for the last house, then the end
        addi ft, 1
        jne ft, 124, valley_on
        sound ins_bell, 28, 24, 0
valley_on:
        jlt ft, 170, next_end
        seti phase, 2
        removethreads 10, 33            ; the houses are done
        palette SCENE_PALETTE
        seti held, 1
        ; the seconds of the run's last minute
        mov ntmp, g_time
        seti secs, 0
secs_loop:
        jlt ntmp, 25, next_end
        addi ntmp, -25
        addi secs, 1
        jmp secs_loop
ended:
        jeq VAR_INPUT_BUTTON, 0, released_end
        jeq held, 1, next_end
        load 16000
        jmp next_end
released_end:
        seti held, 0
next_end:
        yield
        jmp show

ridge:
        jne st, 0, ticked
        ; the wind: a gust in the last 20 frames of every 80, pushing Ember
        ; 6 pixels a frame back
        addi gust, 1
        jlt gust, 80, blowing
        seti gust, 0
blowing:
        jne gust, 56, gusting
        sound snd_wind, 16, 24, 0
gusting:
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 1, walk
        ; RETURN held by the lamp: it takes fire after CHARGE_FRAMES
        seti pose, 8
        mov tmp, ex
        addi tmp, -LAMP_X
        jlt tmp, -24, no_charge
        jgt tmp, 24, no_charge
        addi charge, 1
        jlt charge, CHARGE_FRAMES, pushed
        jmp lit
no_charge:
        seti charge, 0
        jmp pushed
released:
        seti held, 0
        seti charge, 0
walk:
        call walk_ember
pushed:
        jlt gust, 60, bounds
        addi ex, -6
bounds:
        jgt ex, 14, right_side
        seti pose, 7
        call fail
        jmp ticked
right_side:
        jle ex, 300, ticked
        seti ex, 300
ticked:
        jne st, 1, not_falling
        addi ey, 6                      ; over the edge
not_falling:
        call scene_tick
        jmp next_end

lit:
        seti phase, 1
        seti ft, 0
        seti glow, 4
        seti pose, 8
        sound snd_zap, 20, 36, 0
        palette 1
        setthread 10, house0
        setthread 11, house1
        setthread 12, house2
        setthread 13, house3
        setthread 14, house4
        setthread 15, house5
        setthread 16, house6
        setthread 17, house7
        setthread 18, house8
        setthread 19, house9
        setthread 20, house10
        setthread 21, house11
        setthread 22, house12
        setthread 23, house13
        setthread 24, house14
        setthread 25, house15
        setthread 26, house16
        setthread 27, house17
        setthread 28, house18
        setthread 29, house19
        setthread 30, house20
        setthread 31, house21
        setthread 32, house22
        setthread 33, house23
        jmp next_end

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
