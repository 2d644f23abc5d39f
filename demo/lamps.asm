; Part 16002: the hall of the four lamps. The lamps burn down, each at its
; own pace, and go out; Ember relights them one by one (RETURN beside a
; lamp) and must have all four burning at once. Should all four be dark for
; a moment, the dark comes in and the hall starts again.
;
; Each lamp is a thread of its own (1 to 4) that burns its oil down and
; draws itself; the lamps wait, paused, until Ember first moves, and burn
; steady, paused again, once all four are lit. Thread 0 draws the hall and
; Ember, thread 8 the texts, shows the page and takes the keys, thread 5
; rings a chime once and ends itself. Lamps and Ember come from the shared
; second shape data.

.equ THIS_PART, 16002
.equ NEXT_PART, 16003
.equ SCENE_PALETTE, 4
.equ CODE_TEXT, 0x12D
.equ FAIL_TEXT, 0x13B
.equ ACT_FRAMES, 10

.include "shared/vars.inc"
.define oil1, v0x31                ; frames of oil left in each lamp
.define oil2, v0x32
.define oil3, v0x33
.define oil4, v0x34
.define oil, v0x35
.define lx, v0x36
.define dark, v0x37                ; frames with all four lamps dark
.define going, v0x38               ; the lamps have started burning
; the lamps burn their oil, thread 8 fills it
.shared oil1, oil2, oil3, oil4

start:
        seti VAR_DISPLAY_DELAY, 2
        load ins_bell
        load ins_bass
        load ins_lead
        load ins_drum
        load snd_zap
        load snd_step
        load snd_hit
        load mod_cave
        music mod_cave, 0, 2
        palette 5
        seti t, 0
        seti st, 0
        seti ex, 30
        seti ey, 148
        seti pose, 0
        seti face, 0
        seti act, 0
        seti held, 1
        seti oil1, 0
        seti oil2, 0
        seti oil3, 0
        seti oil4, 0
        seti dark, 0
        seti going, 0
        setthread 1, lamp1
        setthread 2, lamp2
        setthread 3, lamp3
        setthread 4, lamp4
        setthread 8, show
        pausethreads 1, 4               ; the lamps wait for Ember
        yield

hall:
        fillpage 1, 1
        selectpage 1
        draw lamps.arch, 60, 70
        draw lamps.arch, 160, 70
        draw lamps.arch, 260, 70
        draw lamps.floor, 160, 180
        call draw_ember
        yield
        jmp hall

; Each lamp burns its oil down by one a frame and draws itself: lit, then
; flickering in its last second, then dark. The lamp threads share burn
; through oil and lx: a slice runs to its yield without interruption, so no
; other thread sees them in between.
lamp1:
        mov oil, oil1
        seti lx, 70
        call burn
        mov oil1, oil
        yield
        jmp lamp1
lamp2:
        mov oil, oil2
        seti lx, 140
        call burn
        mov oil2, oil
        yield
        jmp lamp2
lamp3:
        mov oil, oil3
        seti lx, 210
        call burn
        mov oil3, oil
        yield
        jmp lamp3
lamp4:
        mov oil, oil4
        seti lx, 280
        call burn
        mov oil4, oil
        yield
        jmp lamp4

burn:
        jeq oil, 0, b_dark
        addi oil, -1
        jgt oil, 25, b_lit
        mov tmp, oil
        andi tmp, 4
        jeq tmp, 0, b_dark
b_lit:
        draw2 common.lamp_lit, lx, 120
        ret
b_dark:
        draw2 common.lamp_dark, lx, 120
        ret

; A one-shot thread: a chime, then it ends.
chime:
        sound ins_bell, 24, 24, 0
        halt

show:
        call draw_hud
        jeq st, 2, s_done
        text 0x139, 1, 178, 15
        text 0x13A, 1, 188, 15
        jmp s_shown
s_done:
        text 0x13C, 1, 188, 15
s_shown:
        display 1

        jne st, 0, next
        ; all four lit: they burn steady, the door opens
        jeq oil1, 0, not_all
        jeq oil2, 0, not_all
        jeq oil3, 0, not_all
        jeq oil4, 0, not_all
        pausethreads 1, 4
        setthread 5, chime
        call win
        seti cd, 40
        jmp next
not_all:
        jeq going, 0, input
        ; all four dark: the dark comes in
        jgt oil1, 0, lit_some
        jgt oil2, 0, lit_some
        jgt oil3, 0, lit_some
        jgt oil4, 0, lit_some
        addi dark, 1
        jlt dark, 40, input
        call fail
        jmp next
lit_some:
        seti dark, 0

input:
        jgt act, 0, acting
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 0, raise
        jmp walk
released:
        seti held, 0
walk:
        call walk_ember
        jeq VAR_INPUT_LEFT_RIGHT, 0, bounds
        jeq going, 1, bounds
        seti going, 1
        resumethreads 1, 4              ; Ember moves: the lamps start to burn
bounds:
        jge ex, 14, x_ok
        seti ex, 14
x_ok:
        jle ex, 306, next
        seti ex, 306
        jmp next

raise:
        seti held, 1
        seti act, ACT_FRAMES
        seti pose, 8
        sound snd_zap, 24, 30, 0
        ; the lamp beside Ember takes fire
        mov tmp, ex
        addi tmp, -70
        jlt tmp, -18, r2
        jgt tmp, 18, r2
        seti oil1, 110
r2:
        mov tmp, ex
        addi tmp, -140
        jlt tmp, -18, r3
        jgt tmp, 18, r3
        seti oil2, 90
r3:
        mov tmp, ex
        addi tmp, -210
        jlt tmp, -18, r4
        jgt tmp, 18, r4
        seti oil3, 70
r4:
        mov tmp, ex
        addi tmp, -280
        jlt tmp, -18, next
        jgt tmp, 18, next
        seti oil4, 50
        jmp next

acting:
        addi act, -1
        jne act, 0, next
        seti pose, 0

next:
        call scene_tick
        yield
        jmp show

.include "shared/scene.inc"

.include "shared/ember_common.inc"
