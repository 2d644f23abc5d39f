; Part 16006: the climb. The cleft is climbed in five pitches, one screen
; each. Ropes hang in it, two in the first pitch and three in the others,
; each from a ledge or from the top of the cleft: Ember climbs a rope (UP
; and DOWN) as far as it goes, swings to the next one (LEFT, RIGHT) where
; both reach, and climbs on until it stands at the top. Loose rocks fall
; down every rope, each shaking at the top first; one that strikes Ember
; throws it off the rope, and the pitch starts again. A star hides at the
; foot of the second pitch's right rope, below the way up.
;
; The scene is drawn into the back buffer (page 0xFF) and shown by swapping
; the pair, and its shapes are placed with every operand form of the
; drawing instruction: word, variable, byte and byte+256 x positions, byte,
; variable and word y positions, zoom from a variable and from a byte,
; shapes from the part's own data and from the shared second shape data,
; and the short form, also below the bottom edge (a pebble at its foot).
; Threads 1 to 3 are the rocks, one a rope; thread 4 moves Ember.

.equ THIS_PART, 16006
.equ NEXT_PART, 16007
.equ SCENE_PALETTE, 0
.equ CODE_TEXT, 0x131
.equ FAIL_TEXT, 0x166
.equ TOP, 40                       ; where a rope reaches the top of the cleft
.equ GOAL_FRAMES, 100              ; how long a pitch shows its rule
.equ STAR_BIT, 8                   ; the climb's star in the run's secrets
; the top pitch's rocks: their periods and where their clocks start
.equ PER4_1, 48
.equ PER4_2, 44
.equ PER4_3, 40
.equ INIT4_1, 33
.equ INIT4_2, 40
.equ INIT4_3, 8
; and the last pitch's
.equ PER5_1, 44
.equ PER5_2, 48
.equ PER5_3, 48
.equ INIT5_1, 9
.equ INIT5_2, 44
.equ INIT5_3, 32

.include "shared/vars.inc"
.define mx, v0x30
.define mzoom, v0x31
.define rope, v0x32                ; the rope Ember is on (0 the leftmost)
.define dirheld, v0x33
.define r1, v0x34                  ; the rocks' clocks
.define r2, v0x35
.define rc, v0x36                  ; the rock routine's clock, x, y
.define rx, v0x37
.define ry, v0x38
.define rrope, v0x39
.define r3, v0x3A
.define nropes, v0x3B
.define gx, v0x3D                  ; one rope's x, highest and lowest point
.define gtop, v0x3E
.define gbot, v0x3F
.define x0, v0x40                  ; the pitch's ropes
.define x1, v0x41
.define x2, v0x42
.define top0, v0x43
.define top1, v0x44
.define top2, v0x45
.define bot0, v0x46
.define bot1, v0x47
.define bot2, v0x48
.define per1, v0x49                ; the rocks' periods
.define per2, v0x4A
.define per3, v0x4B
.define rt, v0x4C                  ; frames since the pitch began
.define gi, v0x4D
.define found, v0x4E               ; frames left of the star's message
; thread 4 moves them and sets the pitch up, threads 0 to 3 draw and test
; with them
.shared mzoom, rope, nropes, x0, x1, x2, top0, top1, top2, r1, r2, r3, rt, mx, found

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 5
        seti t, 0
        seti st, 0
        seti face, 0
        seti dirheld, 1
        seti mzoom, 16
        seti found, 0
        load ins_bass
        load ins_lead
        load ins_drum
        load snd_hit
        load snd_step
        load mod_cave
        music mod_cave, 0, 1
        call room_resume
        call setup_room
        ; make pages 1 and 2 the display pair: 2 on screen, 1 behind it
        fillpage 2, 1
        display 2
        setthread 1, rock1
        setthread 2, rock2
        setthread 3, rock3
        setthread 4, show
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
        seti gi, 0
@ropes:
        mov tmp, gi
        call rope_get
        mov tmp, gtop
        addi tmp, 80
        draw ascent.rope, gx, tmp              ; x and y from variables
        jle gtop, TOP, @hung
        addi tmp, -100
        draw ascent.ledge, gx, tmp             ; the ledge it hangs from
@hung:
        addi gi, 1
        jlt gi, nropes, @ropes
        call draw_star
        draw.s ascent.rock, 100, 230           ; y past 199: lands at (131, 199)
        draw.s ascent.rock, 200, 199
        call draw_ember                        ; y from a variable, second shapes
        yield
        jmp scene

; The rocks: each shakes at the top of its rope for 20 frames, then falls
; 10 pixels a frame and strikes Ember if Ember is on that rope, near it.
rock1:
        mov rc, r1
        seti rrope, 0
        mov rx, x0
        mov tmp, per1
        call rock
        mov r1, rc
        yield
        jmp rock1
rock2:
        mov rc, r2
        seti rrope, 1
        mov rx, x1
        mov tmp, per2
        call rock
        mov r2, rc
        yield
        jmp rock2
rock3:
        jlt nropes, 3, @none
        mov rc, r3
        seti rrope, 2
        mov rx, x2
        mov tmp, per3
        call rock
        mov r3, rc
@none:
        yield
        jmp rock3

rock:
        addi rc, 1
        jlt rc, tmp, @clock
        seti rc, 0
@clock:
        jlt rc, 0, @done                ; not yet: a calm moment
        jge rc, 20, @fall
        mov etmp, rc
        andi etmp, 2                    ; shaking
        addi etmp, -1
        add rx, etmp
        draw ascent.rock, rx, 14
        ret
@fall:
        mov ry, rc
        addi ry, -20
        mov etmp, ry
        shl ry, 3
        add ry, etmp
        add ry, etmp
        addi ry, 14
        jgt ry, 210, @done
        draw ascent.rock, rx, ry
        jne rope, rrope, @done
        jne st, 0, @done
        mov etmp, ry
        sub etmp, ey
        jlt etmp, -24, @done
        jgt etmp, 8, @done
        seti pose, 7
        call fail
@done:
        ret

; The hidden star of the second pitch, until Ember has it.
draw_star:
        jne room, 1, @done
        mov tmp, g_secret
        andi tmp, STAR_BIT
        jne tmp, 0, @done
        mov tmp, x2
        addi tmp, 14
        draw2 common.star_big, tmp, 124
@done:
        ret

; Rope tmp's x, highest and lowest point into gx, gtop, gbot.
rope_get:
        jeq tmp, 0, @first
        jeq tmp, 1, @second
        mov gx, x2
        mov gtop, top2
        mov gbot, bot2
        ret
@first:
        mov gx, x0
        mov gtop, top0
        mov gbot, bot0
        ret
@second:
        mov gx, x1
        mov gtop, top1
        mov gbot, bot1
        ret

; At the foot of the second pitch's right rope Ember finds the star.
find_star:
        jne room, 1, @done
        jne rope, 2, @done
        jlt ey, gbot, @done
        mov tmp, g_secret
        andi tmp, STAR_BIT
        jne tmp, 0, @done
        ori g_secret, STAR_BIT
        seti found, 50
        sound ins_lead, 30, 30, 0
@done:
        ret

; The pitch's ropes and rocks, and where Ember starts: at the foot of the
; left rope in the first two and the fourth, of the right one in the
; third and the last.
setup_room:
        seti rt, 0
        seti pose, 5
        seti ey, 176
        jeq room, 0, @first
        jeq room, 1, @second
        jeq room, 3, @fourth
        jeq room, 4, @fifth
        seti nropes, 3
        seti x0, 70
        seti x1, 150
        seti x2, 230
        seti top0, TOP
        seti top1, 80
        seti top2, 120
        seti bot0, 150
        seti bot1, 176
        seti bot2, 176
        seti per1, 40
        seti per2, 40
        seti per3, 48
        seti r1, 9
        seti r2, -3
        seti r3, 33
        seti rope, 2
        seti mx, 260
        jmp @placed
@fifth:
        seti nropes, 3
        seti x0, 60
        seti x1, 150
        seti x2, 240
        seti top0, TOP
        seti top1, 56
        seti top2, 100
        seti bot0, 110
        seti bot1, 160
        seti bot2, 176
        seti per1, PER5_1
        seti per2, PER5_2
        seti per3, PER5_3
        seti r1, INIT5_1
        seti r2, INIT5_2
        seti r3, INIT5_3
        seti rope, 2
        seti mx, 290
        jmp @placed
@fourth:
        seti nropes, 3
        seti x0, 60
        seti x1, 150
        seti x2, 250
        seti top0, 120
        seti top1, 64
        seti top2, TOP
        seti bot0, 176
        seti bot1, 150
        seti bot2, 110
        seti per1, PER4_1
        seti per2, PER4_2
        seti per3, PER4_3
        seti r1, INIT4_1
        seti r2, INIT4_2
        seti r3, INIT4_3
        seti rope, 0
        seti mx, 280
        jmp @placed
@first:
        seti nropes, 2
        seti x0, 130
        seti x1, 190
        seti top0, 112
        seti top1, TOP
        seti bot0, 176
        seti bot1, 150
        seti per1, 48
        seti per2, 60
        seti r1, -20                    ; a calm moment before the first rock
        seti r2, 18
        seti rope, 0
        seti mx, 200
        jmp @placed
@second:
        seti nropes, 3
        seti x0, 80
        seti x1, 160
        seti x2, 240
        seti top0, 110
        seti top1, 70
        seti top2, TOP
        seti bot0, 176
        seti bot1, 176
        seti bot2, 120
        seti per1, 48
        seti per2, 40
        seti per3, 40
        seti r1, -19
        seti r2, 30
        seti r3, 39
        seti rope, 0
        seti mx, 230
@placed:
        mov tmp, rope
        call rope_get
        mov ex, gx
        ret

show:
        call draw_hud
        jgt rt, GOAL_FRAMES, shown
        jeq room, 0, goal0
        jeq room, 1, goal1
        jeq room, 2, goal2
        jeq room, 3, goal3
        text 0x1D8, 1, 178, 15
        text 0x1D9, 1, 188, 15
        text 0x1D7, 30, 2, 13
        jmp shown
goal3:
        text 0x1D4, 1, 178, 15
        text 0x1D5, 1, 188, 15
        text 0x1D3, 30, 2, 13
        jmp shown
goal2:
        text 0x1C2, 1, 178, 15
        text 0x1C3, 1, 188, 15
        text 0x1C6, 30, 2, 13
        jmp shown
goal0:
        text 0x164, 1, 178, 15
        text 0x165, 1, 188, 15
        text 0x1C4, 30, 2, 13
        jmp shown
goal1:
        text 0x1C0, 1, 178, 15
        text 0x1C1, 1, 188, 15
        text 0x1C5, 30, 2, 13
shown:
        jeq found, 0, unfound
        addi found, -1
        text 0x137, 1, 24, 14
unfound:
        display 0xFF                           ; swap the pair

        jne st, 4, pitched
        jne cd, ROOM_IN, pitched
        call setup_room                        ; the next pitch, while it is dark
pitched:
        addi rt, 1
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
        ; the rope ends where it hangs from and above the foot
        mov tmp, rope
        call rope_get
        jle ey, gbot, low_ok
        mov ey, gbot
low_ok:
        call find_star
        jge ey, gtop, high_ok
        mov ey, gtop
high_ok:
        jgt ey, TOP, sideways
        jlt room, 4, pitch_done
        call win
        jmp next
pitch_done:
        call next_room
        jmp next
sideways:
        mov tmp, VAR_INPUT_LEFT_RIGHT
        jeq tmp, 0, let_go
        jeq dirheld, 1, next
        seti dirheld, 1
        ; swing to the next rope if there is one and it reaches Ember
        add tmp, rope
        jlt tmp, 0, next
        jge tmp, nropes, next
        mov gi, tmp
        call rope_get
        jlt ey, gtop, next
        jgt ey, gbot, next
        seti face, 0
        jgt gi, rope, swung
        seti face, 1
swung:
        mov rope, gi
        mov ex, gx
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

.include "shared/scene.inc"

.include "shared/ember_common.inc"
