; Part 16001: the cave mouth, four rooms one after the other.
;
; Room 0, the drips: Ember must light the cave's lamp to see the way on,
; walking under two points of the roof that drip: a drip that strikes Ember
; ends the try. Thread 0 draws the cave and Ember; threads 1 and 2 are the
; two drips (each draws its drop and looks whether it strikes Ember).
;
; Room 1, the dark stretch: the floor has pits that only the four wall
; lamps show; each burns a short while once lit (threads 1 to 4, one
; routine), and a step onto a pit in the dark is a fall.
;
; Room 2, the bats: two bats (threads 1 and 2) fly at Ember; the raised
; lamp drives one off when it is near, and once the cave lamp burns they
; keep away. The way on is dark until that lamp burns.
;
; Room 3, the bats in the dark: the same, in a dark cave; a bat shows only
; near Ember or while the lamp is raised, and its squeak tells it comes.
;
; Thread 8 draws the texts, shows the page and moves Ember in every room,
; and sets the next room up while it is dark, restarting the other threads
; at the new room's routines. Threads run in number order within a frame. Page 3 holds mist stripes
; that are copied onto the drawing page with a scroll every frame; the
; window shows the valley picture of page 0 through its pane.

.equ THIS_PART, 16001
.equ NEXT_PART, 16002
.equ SCENE_PALETTE, 0
.equ CODE_TEXT, 0x12C
.equ FAIL_TEXT, 0x136
.equ ROOM_TEXT, 0x17B                ; ROOM 1/4 to 4/4
.equ ROOM_COL, 31
.equ LAMP_X, 236
.equ ACT_FRAMES, 12
.equ SCONCE_OIL, 75                ; frames a wall lamp burns
.equ BAT_Y, 132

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
.define o1, v0x30                  ; frames of light left in each wall lamp
.define o2, v0x31
.define o3, v0x32
.define o4, v0x33
.define oil, v0x34                 ; the wall lamp routine's oil and x
.define sx, v0x35
.define why, v0x36                 ; what the fault was: 0 a drip, 1 a pit, 2 a bat
.define b1x, v0x37                 ; the bats: x, y, clock and way (1 right, -1 left)
.define b1y, v0x38
.define b1c, v0x39
.define b1w, v0x3A
.define b2x, v0x3B
.define b2y, v0x3C
.define b2c, v0x3D
.define b2w, v0x3E
.define bx, v0x40                  ; the bat routine's own copies
.define by, v0x41
.define bc, v0x42
.define bw, v0x43
.define bstart, v0x44              ; where the routine's bat comes in
.define bgrey, v0x45               ; the routine's bat is drawn grey (in the dark)
; the show thread lights the wall lamps and scares the bats
.shared o1, o2, o3, o4, b1c, b2c, b1x, b2x, lit, why, mist, act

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
        call room_resume
        seti t, 0
        seti st, 0
        setthread 8, show
        call setup_room
        yield

; Sets the room up: Ember at its start, and threads 0 to 4 at the room's
; routines from the next frame.
setup_room:
        seti ex, 30
        seti ey, 150
        seti pose, 0
        seti face, 0
        seti anim, 0
        seti act, 0
        seti lit, 0
        seti mist, 0
        seti why, 0
        seti held, 1                    ; a press that started the room does not count
        jeq room, 1, @dark
        jeq room, 2, @bats
        jeq room, 3, @bats
        seti d1, 0
        seti d2, 20
        setthread 0, scene
        setthread 1, drip1
        setthread 2, drip2
        ret
@dark:
        seti o1, 0
        seti o2, 0
        seti o3, 0
        seti o4, 0
        setthread 0, dark_scene
        setthread 1, sconce1
        setthread 2, sconce2
        setthread 3, sconce3
        setthread 4, sconce4
        ret
@bats:
        seti b1c, 25                    ; in from the right after 35 frames
        seti b1y, BAT_Y
        seti b1x, -40
        seti b2c, 58                    ; in from the left at once
        seti b2y, BAT_Y
        seti b2x, -40
        setthread 0, scene
        jne room, 3, @lit_room
        setthread 0, dark_scene
@lit_room:
        setthread 1, bat1
        setthread 2, bat2
        removethreads 3, 4
        ret

; Rooms 0 and 2: the cave with its window, the lamp and the mist.
scene:
        fillpage 1, 1
        addi mist, 1
        mov VAR_PAGE_SCROLL, mist
        andi VAR_PAGE_SCROLL, 15
        copypage 0x83, 1                ; page 3, scrolled down by 0..15 rows
        selectpage 1
        draw cave.window, 160, 100
        draw cave.lamp_hood, LAMP_X, 5
        draw cave.floor, 160, 175
        draw cave.rock, 60, 178
        draw cave.rock, 250, 174
        jne room, 0, no_star
        draw cave.point, 100, 11
        draw cave.point, 170, 11
        jeq g_secret, 0, no_star
        draw cave.star, 22, 96
no_star:
        call draw_ember
        yield
        jmp scene

; Room 1: all dark but what the wall lamps light (they draw themselves).
dark_scene:
        fillpage 1, 0
        selectpage 1
        yield
        jmp dark_scene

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
        seti why, 0
        call fail
dr_done:
        ret

; The wall lamps: each burns its oil down by one a frame and, while it
; burns, lights its stretch of floor and the pit in it (35 pixels to its
; right); in its last second it flickers.
.macro sconce_thread OIL, X
        mov oil, \OIL
        seti sx, \X
        call sconce
        mov \OIL, oil
        yield
.endm
sconce1:
        sconce_thread o1, 50
        jmp sconce1
sconce2:
        sconce_thread o2, 120
        jmp sconce2
sconce3:
        sconce_thread o3, 190
        jmp sconce3
sconce4:
        sconce_thread o4, 260
        jmp sconce4

sconce:
        jeq oil, 0, sc_dark
        addi oil, -1
        jgt oil, 25, sc_lit
        mov tmp, oil
        andi tmp, 4
        jeq tmp, 0, sc_dim
sc_lit:
        mov tmp, sx
        addi tmp, 7
        draw cave.lit_floor, tmp, 175
        addi tmp, 28
        draw cave.pit, tmp, 175
        draw cave.glow, sx, 78
        draw cave.sconce_lit, sx, 90
        ret
sc_dim:
        draw cave.glow_dim, sx, 78
sc_dark:
        draw cave.sconce, sx, 90
        ret

; The bats: each waits off the screen, then flies in at Ember's height, 6
; pixels a frame, from its side. Scared by the lamp it flies up and away
; and comes again later; once the cave lamp burns they all flee and stay
; away.
.macro bat_thread X, Y, C, W, FROM
        mov bx, \X
        mov by, \Y
        mov bc, \C
        mov bw, \W
        seti bstart, \FROM
        call bat
        mov \X, bx
        mov \Y, by
        mov \C, bc
        mov \W, bw
        yield
.endm
bat1:
        bat_thread b1x, b1y, b1c, b1w, 340
        jmp bat1
bat2:
        bat_thread b2x, b2y, b2c, b2w, -20
        jmp bat2

; bc counts: 1..59 waiting, 60 comes in, 61 flying, 0 (set by the lamp)
; fleeing, then waiting again from 1.
bat:
        jeq st, 4, bt_done              ; the room is still fading in
        jeq bc, 61, bt_fly
        jeq bc, 0, bt_flee
        addi bc, 1
        jne bc, 60, bt_done
        jeq lit, 1, bt_stay
        mov bx, bstart
        seti by, BAT_Y
        seti bw, 1
        jlt bx, 0, bt_in
        seti bw, -1
bt_in:
        seti bc, 61
        sound ins_bell, 39, 14, 0       ; its squeak as it comes
        jmp bt_draw
bt_stay:
        seti bc, 1
bt_done:
        ret
bt_flee:
        addi by, -8
        mov tmp, bw
        shl tmp, 2
        add bx, tmp
        jgt by, -20, bt_draw
        seti bc, 1
        ret
bt_fly:
        jne lit, 1, bt_on
        seti bc, 0                      ; the cave lamp's light drives it off
bt_on:
        mov tmp, bw
        shl tmp, 1
        add tmp, bw
        shl tmp, 1
        add bx, tmp
        jlt bx, -30, bt_gone
        jgt bx, 350, bt_gone
        jne st, 0, bt_draw
        mov tmp, ex
        sub tmp, bx
        jlt tmp, -10, bt_draw
        jgt tmp, 10, bt_draw
        seti pose, 7
        seti why, 2
        call fail
        jmp bt_draw
bt_gone:
        seti bc, 1
        ret
bt_draw:
        jne room, 3, bt_seen
        jgt act, 0, bt_near             ; in the dark: seen by the raised lamp
        mov tmp, bx
        sub tmp, ex
        jlt tmp, -48, bt_hidden         ; or near Ember
        jgt tmp, 48, bt_hidden
bt_near:
        seti bgrey, 1
        jmp bt_flap
bt_seen:
        seti bgrey, 0
bt_flap:
        mov tmp, t
        andi tmp, 2
        jeq tmp, 0, bt_down
        jeq bgrey, 1, bt_up_grey
        draw cave.bat_up, bx, by
        ret
bt_up_grey:
        draw cave.bat_up_seen, bx, by
        ret
bt_down:
        jeq bgrey, 1, bt_down_grey
        draw cave.bat_down, bx, by
        ret
bt_down_grey:
        draw cave.bat_down_seen, bx, by
bt_hidden:
        ret

show:
        jeq room, 1, show_dark
        jne room, 3, show_lit
        call draw_ember                 ; the dark room draws no Ember
        draw cave.lamp_hood, LAMP_X, 5
show_lit:
        jeq lit, 0, dark
        draw cave.beam, LAMP_X, 80      ; after Ember: the beam lights Ember too
dark:
        call say
        jeq room, 2, say_bats
        jeq room, 3, say_dark_bats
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
        jmp unseen
say_bats:
        jeq lit, 1, bats_lit
        text 0x178, 1, 178, 15
        text 0x179, 1, 188, 15
        jmp unseen
say_dark_bats:
        jeq lit, 1, bats_lit
        text 0x17F, 1, 178, 15
        text 0x180, 1, 188, 15
        jmp unseen
bats_lit:
        text 0x135, 1, 188, 15
        jmp unseen
show_dark:
        call draw_ember                 ; over the lit floor
        call say
        text 0x176, 1, 178, 15
        text 0x177, 1, 188, 15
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
        jeq room, 1, pits
        jeq lit, 1, open
        jle ex, 290, next
        seti ex, 290
        jmp next
open:
        jle ex, 306, next
        jeq room, 3, out
        call next_room
        jmp next
out:
        call win
        jmp next

; Room 1: a step onto a pit that no lamp lights is a fall.
.macro pit_check OIL, X
        mov tmp, ex
        addi tmp, -\X
        jlt tmp, -4, @safe\@
        jgt tmp, 4, @safe\@
        jgt \OIL, 0, @safe\@
        seti pose, 7
        seti why, 1
        call fail
@safe\@:
.endm
pits:
        pit_check o1, 85
        pit_check o2, 155
        pit_check o3, 225
        pit_check o4, 295
        jne st, 0, next
        jle ex, 306, next
        call next_room
        jmp next

raise:
        seti held, 1
        seti act, ACT_FRAMES
        seti pose, 8
        sound snd_zap, 24, 30, 0        ; channel 0: the music leaves it free
        jeq room, 1, light_sconce
        jeq room, 2, scare
        jeq room, 3, scare
lamp:
        mov tmp, ex
        addi tmp, -LAMP_X
        jlt tmp, -20, not_lamp
        jgt tmp, 20, not_lamp
        jeq lit, 1, next
        seti lit, 1
        palette 1                       ; the flash of the lamp taking fire
        jmp next
not_lamp:
        jne room, 0, next
        jgt ex, 40, next
        mov tmp, g_secret
        andi tmp, 1
        jne tmp, 0, next
        ori g_secret, 1                 ; the star in the dark corner
        sound ins_bell, 30, 24, 0
        jmp next

; The lamp beside Ember (18 pixels either way) takes fire.
.macro light_near OIL, X
        mov tmp, ex
        addi tmp, -\X
        jlt tmp, -18, @far\@
        jgt tmp, 18, @far\@
        seti \OIL, SCONCE_OIL
@far\@:
.endm
light_sconce:
        light_near o1, 50
        light_near o2, 120
        light_near o3, 190
        light_near o4, 260
        jmp next

; A bat within 60 pixels flees from the raised lamp.
.macro scare_bat X, C
        jne \C, 61, @calm\@
        mov tmp, ex
        sub tmp, \X
        jlt tmp, -60, @calm\@
        jgt tmp, 60, @calm\@
        seti \C, 0
@calm\@:
.endm
scare:
        scare_bat b1x, b1c
        scare_bat b2x, b2c
        jmp lamp

acting:
        addi act, -1
        jne act, 8, act_done
        palette SCENE_PALETTE
act_done:
        jne act, 0, next
        seti pose, 0

next:
        call scene_tick
        jne st, 4, shown
        jne cd, ROOM_IN, shown
        call setup_room                 ; the next room, while it is dark
shown:
        yield
        jmp show

; Which room this is, the checkpoint code in the first room, and what
; went wrong.
say:
        call room_corner
        jne st, 1, said
        jeq why, 1, say_pit
        jeq why, 2, say_bat
        text FAIL_TEXT, 1, 12, 15
        ret
say_pit:
        text 0x175, 1, 12, 15
        ret
say_bat:
        text 0x17A, 1, 12, 15
said:
        ret

.include "shared/scene.inc"

.include "shared/rooms.inc"

.include "shared/ember_cave.inc"
