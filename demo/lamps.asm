; Part 16002: the hall of the lamps, four rounds one after the other. The
; lamps burn down, each at its own pace, and go out; Ember relights them one
; by one (RETURN beside a lamp) and must have them all burning at once:
; four in the first round, five burning faster in the second, six in the
; third, and six again in the fourth, from the right. Should all be dark for a moment, the dark comes in and the round
; starts again.
;
; Each lamp is a thread of its own (1 to 6) that burns its oil down and
; draws itself; the lamps wait, paused, until Ember first moves, and burn
; steady, paused again, once all are lit. Thread 0 draws the hall and
; Ember, thread 8 the texts, shows the page and takes the keys, thread 9
; rings a chime once and ends itself. Lamps and Ember come from the shared
; second shape data.

.equ THIS_PART, 16002
.equ NEXT_PART, 16003
.equ SCENE_PALETTE, 4
.equ CODE_TEXT, 0x12D
.equ FAIL_TEXT, 0x13B
.equ ROOM_TEXT, 0x1A7                ; ROUND 1/4 to 4/4
.equ ROOM_COL, 30
.equ ACT_FRAMES, 10
.equ LAMP_Y, 120
.equ STAR_X, 172                   ; the secret, in the middle arch

.include "shared/vars.inc"
.define oil1, v0x30                ; frames of oil left in each lamp
.define oil2, v0x31
.define oil3, v0x32
.define oil4, v0x33
.define oil5, v0x34
.define oil6, v0x35
.define oil, v0x36                 ; the burn routine's oil and x
.define lx, v0x37
.define dark, v0x38                ; frames with all lamps dark
.define going, v0x39               ; the lamps have started burning
.define lamps, v0x3A               ; how many lamps the round has
.define burning, v0x3B             ; lamps that burned in this frame
.define seen, v0x3C                ; the count of the frame, once displayed
.define x1, v0x40                  ; where each lamp stands
.define x2, v0x41
.define x3, v0x42
.define x4, v0x43
.define x5, v0x44
.define x6, v0x45
.define f1, v0x46                  ; the oil each lamp takes when lit
.define f2, v0x47
.define f3, v0x48
.define f4, v0x49
.define f5, v0x4A
.define f6, v0x4B
; the lamps burn their oil and count what burns, thread 8 fills them and
; reads the count
.shared oil1, oil2, oil3, oil4, oil5, oil6, burning

; Lamp N of the round stands at X and takes FILL frames of oil.
.macro place N, X, FILL
        seti x\N, \X
        seti f\N, \FILL
.endm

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
        call room_resume
        seti t, 0
        seti st, 0
        setthread 8, show
        call setup_round
        yield
        jmp hall

; Sets the round up: Ember at the start, every lamp dark and placed, the
; lamp threads (re)started at their routines from the next frame and
; paused until Ember moves.
setup_round:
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
        seti oil5, 0
        seti oil6, 0
        seti dark, 0
        seti going, 0
        seti burning, 0
        seti x5, -100                   ; no fifth or sixth lamp yet
        seti x6, -100
        jeq room, 1, @five
        jeq room, 2, @six
        jeq room, 3, @back
        seti lamps, 4
        place 1, 70, 110
        place 2, 140, 90
        place 3, 210, 70
        place 4, 280, 50
        removethreads 5, 6
        jmp @placed
@five:
        seti lamps, 5
        place 1, 40, 115
        place 2, 100, 97
        place 3, 160, 79
        place 4, 220, 61
        place 5, 280, 43
        setthread 5, lamp5
        removethreads 6, 6
        jmp @placed
@six:
        seti lamps, 6
        place 1, 35, 140
        place 2, 85, 118
        place 3, 135, 96
        place 4, 185, 74
        place 5, 235, 52
        place 6, 285, 30
        jmp @both
@back:
        ; from the right this time: the right lamp burns longest
        seti ex, 290
        seti face, 1
        seti lamps, 6
        place 1, 285, 140
        place 2, 235, 118
        place 3, 185, 96
        place 4, 135, 74
        place 5, 85, 52
        place 6, 35, 30
@both:
        setthread 5, lamp5
        setthread 6, lamp6
@placed:
        setthread 1, lamp1
        setthread 2, lamp2
        setthread 3, lamp3
        setthread 4, lamp4
        pausethreads 1, 6               ; the lamps wait for Ember
        ret

hall:
        fillpage 1, 1
        selectpage 1
        draw lamps.arch, 60, 70
        draw lamps.arch, 160, 70
        draw lamps.arch, 260, 70
        draw lamps.floor, 160, 180
        jne room, 0, no_star
        mov tmp, g_secret
        andi tmp, 2
        jeq tmp, 0, dim_star
        draw2 common.star, STAR_X, 40
        jmp no_star
dim_star:
        draw lamps.dim_star, STAR_X, 40
no_star:
        call draw_ember
        yield
        jmp hall

; Each lamp burns its oil down by one a frame and draws itself: lit, then
; flickering in its last second, then dark. The lamp threads share burn
; through oil and lx: a slice runs to its yield without interruption, so no
; other thread sees them in between.
.macro lamp_thread OIL, X
        mov oil, \OIL
        mov lx, \X
        call burn
        mov \OIL, oil
        yield
.endm
lamp1:
        lamp_thread oil1, x1
        jmp lamp1
lamp2:
        lamp_thread oil2, x2
        jmp lamp2
lamp3:
        lamp_thread oil3, x3
        jmp lamp3
lamp4:
        lamp_thread oil4, x4
        jmp lamp4
lamp5:
        lamp_thread oil5, x5
        jmp lamp5
lamp6:
        lamp_thread oil6, x6
        jmp lamp6

burn:
        jeq oil, 0, b_dark
        addi oil, -1
        addi burning, 1
        jgt oil, 25, b_lit
        mov tmp, oil
        andi tmp, 4
        jeq tmp, 0, b_dark
b_lit:
        draw2 common.lamp_lit, lx, LAMP_Y
        ret
b_dark:
        draw2 common.lamp_dark, lx, LAMP_Y
        ret

; A one-shot thread: a chime, then it ends.
chime:
        sound ins_bell, 24, 24, 0
        halt

show:
        call room_corner
        jne st, 1, s_goal
        text FAIL_TEXT, 1, 12, 15
s_goal:
        jeq st, 2, s_done
        jeq st, 3, s_round
        jeq room, 1, s_five
        jeq room, 2, s_six
        jeq room, 3, s_back
        text 0x139, 1, 178, 15
        text 0x13A, 1, 188, 15
        jmp s_shown
s_five:
        text 0x195, 1, 178, 15
        text 0x196, 1, 188, 15
        jmp s_shown
s_six:
        text 0x197, 1, 178, 15
        text 0x198, 1, 188, 15
        jmp s_shown
s_back:
        text 0x1AB, 1, 178, 15
        text 0x1AC, 1, 188, 15
        jmp s_shown
s_round:
        text 0x199, 1, 188, 15
        jmp s_shown
s_done:
        text 0x13C, 1, 188, 15
s_shown:
        jeq room, 0, s_secret
        jmp s_display
s_secret:
        mov tmp, g_secret
        andi tmp, 2
        jeq tmp, 0, s_display
        mov tmp, ex
        addi tmp, -STAR_X
        jlt tmp, -8, s_display
        jgt tmp, 8, s_display
        text 0x19A, 1, 24, 14
s_display:
        display 1
        mov seen, burning
        seti burning, 0                 ; the lamps count again next frame

        jne st, 0, next
        ; all lit: they burn steady, the door opens
        jeq going, 0, input
        jne seen, lamps, not_all
        pausethreads 1, 6
        setthread 9, chime
        jeq room, 3, last_round
        call next_room
        jmp next
last_round:
        call win
        seti cd, 40
        jmp next
not_all:
        ; all dark: the dark comes in
        jgt seen, 0, lit_some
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
        resumethreads 1, 6              ; Ember moves: the lamps start to burn
bounds:
        jge ex, 14, x_ok
        seti ex, 14
x_ok:
        jle ex, 306, next
        seti ex, 306
        jmp next

; The lamp beside Ember (18 pixels either way) takes fire.
.macro light_near OIL, X, FILL
        mov tmp, ex
        sub tmp, \X
        jlt tmp, -18, @far\@
        jgt tmp, 18, @far\@
        mov \OIL, \FILL
@far\@:
.endm
raise:
        seti held, 1
        seti act, ACT_FRAMES
        seti pose, 8
        sound snd_zap, 24, 30, 0
        light_near oil1, x1, f1
        light_near oil2, x2, f2
        light_near oil3, x3, f3
        light_near oil4, x4, f4
        light_near oil5, x5, f5
        light_near oil6, x6, f6
        ; the secret: the lamp raised under the star in the middle arch of
        ; the first round, where no lamp stands
        jne room, 0, next
        mov tmp, ex
        addi tmp, -STAR_X
        jlt tmp, -8, next
        jgt tmp, 8, next
        ori g_secret, 2
        sound ins_bell, 30, 24, 0
        jmp next

acting:
        addi act, -1
        jne act, 0, next
        seti pose, 0

next:
        call scene_tick
        jne st, 4, ticked
        jne cd, ROOM_IN, ticked
        call setup_round                ; the next round, while it is dark
ticked:
        yield
        jmp show

.include "shared/scene.inc"

.include "shared/rooms.inc"

.include "shared/ember_common.inc"
