; Part 16007: the summit and the end. The wind blows in gusts across the
; top, which Ember crosses in three stretches: the ridge, walked between
; the gusts; the saddle, where stronger gusts blow and Ember must shelter
; still just left of a boulder while they do; and the top, where Ember walks
; to the great lamp and holds RETURN beside it, between two gusts, until
; it takes fire (a gust blows the kindling flame out). A gust that throws
; Ember off the left edge starts the stretch again. A star hides at the
; far end of the top, past the lamp. Once the lamp burns, the valley below wakes, house by house: each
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
.equ GOAL_FRAMES, 100
.equ ROCK_A, 120                   ; the saddle's boulders
.equ ROCK_B, 220
.equ STAR_BIT, 16                  ; the summit's star in the run's secrets
.equ STAR_X, 300

.include "shared/vars.inc"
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
.define gp, v0x44                  ; the wind's period, the gust's length, its push
.define gl, v0x45
.define gpush, v0x46
.define windy, v0x47               ; 1 while a gust blows
.define rt, v0x48                  ; frames since the stretch began
.define found, v0x49               ; frames left of the star's message
; thread 40 runs the summit, thread 0 and the houses draw it
.shared gust, glow, secs, phase, ft, windy, rt, found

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
        seti found, 0
        call room_resume
        call setup_room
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
        jne room, 2, stretch
        draw end.beacon_dark, LAMP_X, 110
        mov tmp, g_secret
        andi tmp, STAR_BIT
        jne tmp, 0, lamp_done
        draw2 common.star_big, STAR_X, 120
        jmp lamp_done
stretch:
        jne room, 1, lamp_done
        draw end.boulder, ROCK_A, 142
        draw end.boulder, ROCK_B, 142
lamp_done:
        jeq windy, 0, calm
        draw end.streaks, 140, 120
calm:
        call draw_ember
        jeq found, 0, unfound
        text 0x137, 1, 24, 14
unfound:
        jeq phase, 1, waking
        call draw_hud
        jgt rt, GOAL_FRAMES, shown
        jeq room, 0, goal0
        jeq room, 1, goal1
        text 0x1CB, 28, 2, 13
        text 0x167, 1, 178, 15
        text 0x168, 1, 188, 15
        jmp shown
goal0:
        text 0x1C9, 28, 2, 13
        text 0x1C7, 1, 178, 15
        text 0x1C8, 1, 188, 15
        jmp shown
goal1:
        text 0x1CA, 28, 2, 13
        text 0x1CC, 1, 178, 15
        text 0x1CD, 1, 188, 15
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
        ; a star for each secret found
        text 0x1D6, 8, 160, 14
        mov ntmp, g_secret
        seti nx, 200
star_loop:
        mov nd, ntmp
        andi nd, 1
        jeq nd, 0, star_next
        draw2 common.star_big, nx, 163
        addi nx, 18
star_next:
        shr ntmp, 1
        jne ntmp, 0, star_loop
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
        jne st, 4, stretched
        jne cd, ROOM_IN, stretched
        call setup_room                 ; the next stretch, while it is dark
stretched:
        addi rt, 1
        jne st, 0, ticked
        ; the wind: a gust in the last gl frames of every gp, pushing Ember
        ; gpush pixels a frame back; it howls four frames before it blows
        addi gust, 1
        jlt gust, gp, blowing
        seti gust, 0
blowing:
        seti windy, 0
        mov tmp, gp
        sub tmp, gl
        jlt gust, tmp, howl
        seti windy, 1
howl:
        addi tmp, -4
        jne gust, tmp, gusting
        sound snd_wind, 16, 24, 0
gusting:
        jne room, 2, walk               ; no lamp on the way up
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 1, walk
        ; RETURN held by the lamp: it takes fire after CHARGE_FRAMES, unless
        ; a gust blows the kindling out first
        seti pose, 8
        jeq windy, 1, no_charge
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
        jeq windy, 0, bounds
        jne room, 1, blown
        ; in the saddle, the lee of a boulder shelters Ember if it stands
        ; still there
        jne pose, 0, blown
        mov tmp, ex
        addi tmp, -ROCK_A
        jlt tmp, -30, lee_b
        jlt tmp, -6, bounds
lee_b:
        mov tmp, ex
        addi tmp, -ROCK_B
        jlt tmp, -30, blown
        jlt tmp, -6, bounds
blown:
        sub ex, gpush
bounds:
        jgt ex, 14, right_side
        seti pose, 7
        call fail
        jmp ticked
right_side:
        jle ex, 300, ticked
        seti ex, 300
        jeq room, 2, far_end
        call next_room                  ; on to the next stretch
        jmp ticked
far_end:
        ; the star at the far end of the top
        mov tmp, g_secret
        andi tmp, STAR_BIT
        jne tmp, 0, ticked
        ori g_secret, STAR_BIT
        seti found, 50
        sound ins_bell, 32, 30, 0
ticked:
        jeq found, 0, no_found
        addi found, -1
no_found:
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

; The stretch's wind and where Ember starts: gusts of 20 frames in every
; 80 on the ridge, pushing 6 pixels a frame; of 28 in every 64, pushing
; 10, in the saddle; of 20 in every 72, pushing 6, at the top.
setup_room:
        seti rt, 0
        seti gust, 0
        seti windy, 0
        seti charge, 0
        seti ex, 30
        seti ey, 150
        seti pose, 0
        seti face, 0
        jeq room, 0, @ridge
        jeq room, 1, @saddle
        seti gp, 72
        seti gl, 20
        seti gpush, 6
        ret
@ridge:
        seti gp, 80
        seti gl, 20
        seti gpush, 6
        ret
@saddle:
        seti gp, 64
        seti gl, 28
        seti gpush, 10
        ret

.include "shared/digits.inc"

.include "shared/scene.inc"

.include "shared/ember_common.inc"
