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

.include "shared/vars.inc"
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
; thread 3 moves them, threads 0 to 2 draw and test with them
.shared mzoom, rope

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

.include "shared/scene.inc"

.include "shared/ember_common.inc"
