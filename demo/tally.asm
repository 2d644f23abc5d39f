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

.include "shared/vars.inc"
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

; Light I of the six, lit unless JUMP (the comparison's opposite) jumps.
.macro light_if JUMP, I
        seti i, \I
        seti lit, 0
        \JUMP n, secret, @off\@
        seti lit, 1
@off\@: call light
.endm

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
        light_if jne, 0                 ; light 0: n = secret
        light_if jeq, 1                 ; light 1: n != secret
        light_if jle, 2                 ; light 2: n > secret
        light_if jlt, 3                 ; light 3: n >= secret
        light_if jge, 4                 ; light 4: n < secret
        light_if jgt, 5                 ; light 5: n <= secret
        ; the lock's bar: zoom = (n * 6) OR 4; its middle moves right by
        ; 1.5 * zoom, so that its left end stays near x = 60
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

.include "shared/digits.inc"

.include "shared/scene.inc"

.include "shared/ember_common.inc"
