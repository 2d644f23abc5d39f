; Part 16003: the tally machine, three locks with secret numbers, one after
; the other. Ember sets a lock with UP and DOWN and tries it with RETURN;
; lights compare the lock with the secret (=, not =, >, >=, <, <=). A wrong
; try sparks and the lock starts again, with another secret. Lock 1/3 shows
; all six lights; lock 2/3 only > and <, while a fuse burns down; lock 3/3
; shows them only for a look (RETURN at the machine, four looks), and is
; tried at the lever on the right. The lock's bar grows with the number (a
; zoom from a variable); the lights are drawn by a subroutine that calls
; another, their positions come from shifts and additions.
;
; Thread 0 draws the machine, Ember and the lights; thread 1 burns and
; draws the fuse in lock 2/3; thread 8 draws the texts, shows the page,
; takes the keys and sets the next lock up while the screen is dark.

.equ THIS_PART, 16003
.equ NEXT_PART, 16004
.equ SCENE_PALETTE, 0
.equ CODE_TEXT, 0x12E
.equ FAIL_TEXT, 0x13F
.equ ROOM_TEXT, 0x1A3                ; LOCK 1/3 to 3/3
.equ ROOM_COL, 31
.equ ACT_FRAMES, 10
.equ FUSE_FRAMES, 200              ; lock 2/3: 8 s to open it
.equ LOOK_FRAMES, 25               ; lock 3/3: how long a look lasts
.equ LEVER_X, 292

.include "shared/vars.inc"
.define n, v0x30                   ; the lock
.define secret, v0x31
.define i, v0x32
.define lit, v0x33                 ; 0 dark, 1 lit, 2 covered
.define lx, v0x34
.define zoom, v0x35
.define dirheld, v0x36             ; UP or DOWN was down in the last frame
.define num, v0x38
.define nx, v0x39
.define ny, v0x3A
.define nd, v0x3B
.define ntmp, v0x3C
.define shows, v0x3D               ; a bit for each light that shows
.define fuse, v0x3E                ; frames of fuse left
.define look, v0x3F                ; frames left of a look
.define looks, v0x40               ; looks left
.define why, v0x41                 ; what the fault was: 0 a wrong try, 1 the fuse
.define k, v0x42
; the display thread sets the lock and the looks, the others show them
.shared n, secret, shows, fuse, look, looks, why

; Light I of the six (its bit BIT of shows): covered when it does not
; show, else lit unless JUMP (the comparison's opposite) jumps.
.macro light_if JUMP, I, BIT
        seti i, \I
        seti lit, 2
        mov tmp, shows
        andi tmp, \BIT
        jeq tmp, 0, @draw\@
        seti lit, 0
        \JUMP n, secret, @draw\@
        seti lit, 1
@draw\@: call light
.endm

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 5
        load ins_bass
        load ins_lead
        load ins_drum
        load snd_zap
        load snd_hit
        load ins_bell
        load snd_wind
        load mod_cave
        music mod_cave, 0, 0
        call room_resume
        seti t, 0
        seti st, 0
        setthread 8, show
        call setup_lock
        yield

frame:
        fillpage 2, 0
        selectpage 2
        draw tally.case, 160, 92
        jne room, 2, no_lever
        draw tally.lever, LEVER_X, 150
        mov tmp, g_secret
        andi tmp, 4
        jeq tmp, 0, dim_star
        draw2 common.star, 16, 150
        jmp no_lever
dim_star:
        draw tally.dim_star, 16, 150
no_lever:
        call draw_ember
        light_if jne, 0, 1              ; light 0: n = secret
        light_if jeq, 1, 2              ; light 1: n != secret
        light_if jle, 2, 4              ; light 2: n > secret
        light_if jlt, 3, 8              ; light 3: n >= secret
        light_if jge, 4, 16             ; light 4: n < secret
        light_if jgt, 5, 32             ; light 5: n <= secret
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
        ; lock 3/3: a drop for each look left
        jne room, 2, drawn
        mov k, looks
        seti lx, 20
        jeq k, 0, drawn
drops:
        draw tally.drop, lx, 24
        addi lx, 12
        djnz k, drops
drawn:
        yield
        jmp frame

; Lock 2/3: the fuse burns from the right towards its end on the left, one
; pixel a frame; when it reaches it, the machine sparks.
fuse_thread:
        jne st, 0, f_draw
        addi fuse, -1
        mov tmp, fuse
        andi tmp, 31
        jne tmp, 0, f_burn
        sound snd_wind, 36, 10, 0       ; its hiss, every 1.3 s
f_burn:
        jgt fuse, 0, f_draw
        seti why, 1
        call fail
f_draw:
        mov zoom, fuse                  ; the cord is 4 * zoom wide
        shr zoom, 2
        mov lx, fuse
        shr lx, 1
        addi lx, 20
        draw tally.cord, lx, 30, zoom
        mov lx, fuse
        addi lx, 20
        draw tally.spark, lx, 30
        yield
        jmp fuse_thread

; Sets the lock up: at 0, with its secret and its lights, Ember in front,
; and thread 1 burning the fuse in lock 2/3 only.
setup_lock:
        seti n, 0
        seti act, 0
        seti held, 1
        seti dirheld, 1
        seti ex, 24
        seti ey, 150
        seti pose, 0
        seti face, 0
        seti why, 0
        seti look, 0
        seti looks, 4
        setthread 0, frame
        jeq room, 1, @second
        jeq room, 2, @third
        ; the secret: 11 at the first try, another at each retry (5 more,
        ; 0..15 round)
        mov secret, g_retries
        shl secret, 2
        add secret, g_retries
        addi secret, 11
        andi secret, 15
        seti shows, 0x3F
        ret
@second:
        ; 6 at the first try, 3 more at each retry
        mov secret, g_retries
        shl secret, 1
        add secret, g_retries
        addi secret, 6
        andi secret, 15
        seti shows, 0x14                ; > and < only
        seti fuse, FUSE_FRAMES
        setthread 1, fuse_thread
        ret
@third:
        ; 13 at the first try, 7 more at each retry
        mov secret, g_retries
        shl secret, 3
        sub secret, g_retries
        addi secret, 13
        andi secret, 15
        seti shows, 0
        seti ex, 120
        removethreads 1, 1
        ret

show:
        text 0x011, 0, 100, 15
        call room_corner
        jne st, 1, s_goal
        jeq why, 1, s_fuse
        text FAIL_TEXT, 1, 12, 15
        jmp s_goal
s_fuse:
        text 0x19E, 1, 12, 15
s_goal:
        jeq st, 2, opened
        jeq st, 3, opened
        jeq room, 1, s_goal2
        jeq room, 2, s_goal3
        text 0x13D, 1, 158, 15
        text 0x13E, 1, 168, 15
        text 0x141, 1, 178, 15
        jmp shown
s_goal2:
        text 0x19F, 1, 168, 15
        text 0x1A0, 1, 178, 15
        jmp shown
s_goal3:
        text 0x1A1, 1, 168, 15
        text 0x1A2, 1, 178, 15
        mov tmp, g_secret
        andi tmp, 4
        jeq tmp, 0, shown
        jgt ex, 40, shown
        text 0x1A6, 1, 24, 14
        jmp shown
opened:
        text 0x140, 1, 168, 15
shown:
        display 2

        ; lock 3/3: a look ends
        jeq look, 0, looked
        addi look, -1
        jne look, 0, looked
        seti shows, 0
looked:
        jne st, 0, next
        jgt act, 0, acting
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 0, raise
        jmp turn
released:
        seti held, 0
turn:
        jne room, 2, no_walk
        call walk_ember
        jge ex, 14, x_ok
        seti ex, 14
x_ok:
        jle ex, 306, no_walk
        seti ex, 306
no_walk:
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

raise:
        seti held, 1
        seti act, ACT_FRAMES
        seti pose, 8
        jne room, 2, try
        ; lock 3/3: the lever tries, the far left hides a star, the machine
        ; shows its lights for a look
        jge ex, LEVER_X - 16, try
        jgt ex, 24, a_look
        mov tmp, g_secret
        andi tmp, 4
        jne tmp, 0, a_look
        ori g_secret, 4
        sound ins_bell, 30, 24, 0
        jmp next
a_look:
        jeq looks, 0, next
        addi looks, -1
        seti look, LOOK_FRAMES
        seti shows, 0x3F
        sound snd_zap, 24, 30, 0
        jmp next

try:
        jeq n, secret, right
        seti why, 0
        call fail
        jmp next
right:
        sound ins_bell, 24, 24, 0
        jeq room, 2, last_lock
        call next_room
        jmp next
last_lock:
        call win
        seti cd, 30
        jmp next

acting:
        addi act, -1
        jne act, 0, next
        seti pose, 0

next:
        call scene_tick
        jne st, 4, ticked
        jne cd, ROOM_IN, ticked
        call setup_lock                 ; the next lock, while it is dark
ticked:
        yield
        jmp show

; Draws light i (0..5) lit, dark or covered: x = 40 + i * 48.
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
        jeq lit, 2, b_covered
        draw tally.light_on, lx, 70
        ret
b_covered:
        draw tally.light_covered, lx, 70
        ret
b_off:
        draw tally.light_off, lx, 70
        ret

.include "shared/digits.inc"

.include "shared/scene.inc"

.include "shared/rooms.inc"

.include "shared/ember_common.inc"
