; Part 16001: the cave mouth. Ember must light the cave's lamp to see the
; way out, walking under two points of the roof that drip: a drip that
; strikes Ember ends the try, and the cave starts again.
;
; Thread 0 draws the cave and Ember; threads 1 and 2 are the two drips (each
; draws its drop and looks whether it strikes Ember); thread 3 draws the
; lamp's beam and the texts, shows the page and moves Ember. Threads run in
; number order within a frame. Page 3 holds mist stripes that are copied
; onto the drawing page with a scroll every frame; the window shows the
; valley picture of page 0 through its pane.

.equ THIS_PART, 16001
.equ NEXT_PART, 16002
.equ SCENE_PALETTE, 0
.equ CODE_TEXT, 0x12C
.equ FAIL_TEXT, 0x136
.equ LAMP_X, 236
.equ ACT_FRAMES, 12

.include "shared/vars.inc"
.define lit, v0x26                 ; the cave's lamp burns
.define mist, v0x27
.define count, v0x28
.define sy, v0x29
.define d1, v0x2A                  ; the drips' clocks
.define d2, v0x2B
.define dc, v0x2C                  ; the drip routine's clock, x and y
.define dx, v0x2D
.define dy, v0x2E

start:
        seti VAR_DISPLAY_DELAY, 2
        load ins_bass
        load ins_lead
        load ins_drum
        load snd_zap
        load snd_step
        load snd_hit
        load ins_bell
        load mod_cave
        load pic_valley                 ; the valley, into page 0
        palette 5
        music mod_cave, 0, 0
        ; the mist page, drawn once
        fillpage 3, 1
        selectpage 3
        seti count, 10
        seti sy, 3
stripes:
        draw cave.stripe, 160, sy
        addi sy, 20
        djnz count, stripes
        seti ex, 30
        seti ey, 150
        seti pose, 0
        seti face, 0
        seti anim, 0
        seti act, 0
        seti lit, 0
        seti mist, 0
        seti t, 0
        seti st, 0
        seti d1, 0
        seti d2, 20
        seti held, 1                    ; a press that started the scene does not count
        setthread 1, drip1
        setthread 2, drip2
        setthread 3, show
        yield

scene:
        fillpage 1, 1
        addi mist, 1
        mov VAR_PAGE_SCROLL, mist
        andi VAR_PAGE_SCROLL, 15
        copypage 0x83, 1                ; page 3, scrolled down by 0..15 rows
        selectpage 1
        draw cave.window, 160, 100
        draw cave.lamp_hood, LAMP_X, 5
        draw cave.point, 100, 11
        draw cave.point, 170, 11
        draw cave.floor, 160, 175
        draw cave.rock, 60, 178
        draw cave.rock, 250, 174
        jeq g_secret, 0, no_star
        draw cave.star, 22, 96
no_star:
        call draw_ember
        yield
        jmp scene

; The drips: each hangs at its point for 22 frames, then falls 8 pixels a
; frame; near the floor it strikes whatever stands under it.
drip1:
        mov dc, d1
        seti dx, 100
        call drip
        mov d1, dc
        yield
        jmp drip1
drip2:
        mov dc, d2
        seti dx, 170
        call drip
        mov d2, dc
        yield
        jmp drip2

drip:
        addi dc, 1
        jlt dc, 40, dr_clock
        seti dc, 0
dr_clock:
        jge dc, 22, dr_fall
        draw cave.drip, dx, 26
        ret
dr_fall:
        mov dy, dc
        addi dy, -22
        shl dy, 3
        addi dy, 26
        jlt dy, 166, dr_drop
        draw cave.splash, dx, 172
        ret
dr_drop:
        draw cave.drip, dx, dy
        jlt dy, 118, dr_done
        mov tmp, ex
        sub tmp, dx
        jlt tmp, -11, dr_done
        jgt tmp, 11, dr_done
        jne st, 0, dr_done
        seti pose, 7
        call fail
dr_done:
        ret

show:
        jeq lit, 0, dark
        draw cave.beam, LAMP_X, 80      ; after Ember: the beam lights Ember too
dark:
        call draw_hud
        jgt t, 100, hint2
        text 0x133, 1, 178, 15
        text 0x134, 1, 188, 15
        jmp hinted
hint2:
        jeq lit, 0, hint3
        text 0x135, 1, 188, 15
        jmp hinted
hint3:
        jlt ex, 286, hinted
        text 0x138, 1, 188, 15
hinted:
        jeq g_secret, 0, unseen
        jgt act, 0, unseen
        jgt ex, 60, unseen
        text 0x137, 1, 24, 14
unseen:
        display 1

        ; the music ends soon: start it again
        jne VAR_MUSIC_MARK, 9, input
        seti VAR_MUSIC_MARK, 0
        music mod_cave, 0, 0

input:
        jne st, 0, next
        jgt act, 0, acting
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 0, raise
        jmp walk
released:
        seti held, 0
walk:
        call walk_ember
        jge ex, 14, x_ok
        seti ex, 14
x_ok:
        jeq lit, 1, open
        jle ex, 290, next
        seti ex, 290
        jmp next
open:
        jle ex, 306, next
        call win
        jmp next

raise:
        seti held, 1
        seti act, ACT_FRAMES
        seti pose, 8
        sound snd_zap, 24, 30, 0        ; channel 0: the music leaves it free
        mov tmp, ex
        addi tmp, -LAMP_X
        jlt tmp, -20, not_lamp
        jgt tmp, 20, not_lamp
        jeq lit, 1, next
        seti lit, 1
        palette 1                       ; the flash of the lamp taking fire
        jmp next
not_lamp:
        jgt ex, 40, next
        jeq g_secret, 1, next
        seti g_secret, 1                ; the star in the dark corner
        sound ins_bell, 30, 24, 0
        jmp next

acting:
        addi act, -1
        jne act, 8, act_done
        palette SCENE_PALETTE
act_done:
        jne act, 0, next
        seti pose, 0

next:
        call scene_tick
        yield
        jmp show

.include "shared/scene.inc"

.include "shared/ember_cave.inc"
