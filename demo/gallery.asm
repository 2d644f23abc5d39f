; Part 16004: the gallery. Old pictures of the hill hang in a frame, faded
; to sepia, and change in turn. The gallery has four rooms, one after the
; other: in each, Ember's lamp must wake the pictures the room names, in
; the order it names them, raising the lamp while each one shows. A woken
; picture flashes in its colours; raised at any other picture, the lamp
; makes the picture fall and the room starts again. The later rooms name
; more pictures and change them faster; the last two hang the summit in
; the turn too. Once the last room is done the colours come back for good
; and a door opens behind the frame.
;
; The pictures are loaded while the part runs: each one is unpacked into
; page 0, and the canvas (a polygon in the copy-from-page-0 colour) shows
; whichever picture page 0 holds at that moment. Thread 1 turns them, on
; its own clock; thread 0 draws and takes the lamp. The frame and Ember
; come from the shared second shape data.

.equ THIS_PART, 16004
.equ NEXT_PART, 16005
.equ SCENE_PALETTE, 2
.equ CODE_TEXT, 0x12F
.equ FAIL_TEXT, 0x144
.equ ACT_FRAMES, 10
.equ ROOMS, 4

.include "shared/vars.inc"
.define pic, v0x30                 ; 0 lake, 1 forest, 2 valley, 3 summit
.define pt, v0x31                  ; frames the picture has shown
.define drop, v0x32                ; how far the fallen picture has dropped
.define step, v0x33                ; pictures of the room woken so far
.define goal, v0x34                ; the picture to wake next
.define steps, v0x35               ; pictures the room names
.define show, v0x36                ; frames each picture shows in this room
.define turn, v0x37                ; pictures in the turn (3, or 4 with the summit)
.define glow, v0x38                ; frames left of a woken picture's colours
; thread 1 turns the pictures, thread 0 sets each room's turn up
.shared pic, pt, show, turn

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 5
        load ins_bass
        load ins_lead
        load ins_drum
        load snd_zap
        load snd_hit
        load ins_bell
        load mod_cave
        music mod_cave, 0, 2            ; the cave's tune, from its second half
        seti t, 0
        seti st, 0
        seti act, 0
        seti held, 1
        seti ex, 272
        seti ey, 136
        seti pose, 0
        seti face, 1
        call room_resume
        call setup_room
        setthread 1, turn_pictures

frame:
        jne st, 4, drawing
        jne cd, ROOM_IN, drawing
        call setup_room                 ; the next room, while it is dark
drawing:
        fillpage 1, 4
        selectpage 1
        draw gallery.skirting, 160, 185
        mov tmp, drop
        addi tmp, 80
        draw gallery.canvas, 160, tmp
        draw2 common.frame, 160, tmp
        draw gallery.plinth, 272, 176
        call draw_ember
        call draw_hud
        jeq st, 2, bright
        call draw_goal
        text 0x142, 1, 158, 15
        jeq room, 0, text0
        jeq room, 1, text1
        jeq room, 2, text2
        text 0x1CE, 1, 168, 13
        jmp shown
text2:
        text 0x1B5, 1, 168, 13
        jmp shown
text0:
        text 0x143, 1, 168, 13
        jmp shown
text1:
        text 0x1B4, 1, 168, 13
        jmp shown
bright:
        text 0x15F, 1, 168, 15
shown:
        display 1

        jne st, 1, still
        addi drop, 6                    ; the wrong picture falls
still:
        jgt glow, 0, glowing
        jmp turning
glowing:
        djnz glow, turning
        palette SCENE_PALETTE           ; the woken picture fades again
turning:
        jne st, 0, next

input:
        jgt act, 0, acting
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 0, raise
        jmp next
released:
        seti held, 0
        jmp next
raise:
        seti held, 1
        seti act, ACT_FRAMES
        seti pose, 8
        sound snd_zap, 24, 30, 0
        jeq pic, goal, woken
        call fail
        jmp next
woken:
        addi step, 1
        jlt step, steps, more
        jlt room, ROOMS - 1, room_done
        call win
        seti cd, 30
        seti glow, 0
        palette 0                       ; the colours come back
        sound ins_bell, 28, 24, 0
        jmp next
room_done:
        call next_room
        seti glow, 0
        palette 0
        sound ins_bell, 24, 24, 0
        jmp next
more:
        call pick_goal
        seti glow, 8
        palette 0                       ; the woken picture in its colours
        sound ins_bell, 32, 20, 0
        jmp next
acting:
        addi act, -1
        jne act, 0, next
        seti pose, 0

next:
        call scene_tick
        yield
        jmp frame

; Thread 1: the next picture every `show` frames while the room plays.
turn_pictures:
        jne st, 0, @shown
        addi pt, 1
        jlt pt, show, @shown
        seti pt, 0
        addi pic, 1
        jlt pic, turn, @load
        seti pic, 0
@load:
        call load_picture
@shown:
        yield
        jmp turn_pictures

; The room's rule: how many pictures it names, how fast they change, and
; whether the summit hangs in the turn (in the last two). Every room begins at the lake.
setup_room:
        seti pic, 0
        seti act, 0                     ; the lamp comes down between rooms
        seti pose, 0
        seti pt, 0
        seti drop, 0
        seti step, 0
        seti glow, 0
        seti turn, 3
        seti turn, 4
        jeq room, 0, @first
        jeq room, 1, @second
        jeq room, 2, @third
        seti steps, 4
        seti show, 25
        jmp @ready
@third:
        seti steps, 3
        seti show, 30
        jmp @ready
@first:
        seti turn, 3
        seti steps, 1
        seti show, 50
        jmp @ready
@second:
        seti turn, 3
        seti steps, 2
        seti show, 40
@ready:
        call pick_goal
        jmp load_picture

; The picture the room names at this step: the valley in the first room;
; the lake, then the forest in the second; the summit, the forest, then
; the valley in the third; the lake, the valley, the forest, then the
; summit in the fourth.
pick_goal:
        jeq room, 0, @valley
        jeq room, 1, @second
        jeq room, 2, @third
        jeq step, 0, @lake
        jeq step, 1, @valley
        jeq step, 2, @forest
        jmp @summit
@lake:
        seti goal, 0
        ret
@third:
        jeq step, 0, @summit
        jeq step, 1, @forest
@valley:
        seti goal, 2
        ret
@second:
        jeq step, 1, @forest
        seti goal, 0
        ret
@forest:
        seti goal, 1
        ret
@summit:
        seti goal, 3
        ret

load_picture:
        jeq pic, 0, @lake
        jeq pic, 1, @forest
        jeq pic, 2, @valley
        load pic_summit
        ret
@valley:
        load pic_valley
        ret
@lake:
        load pic_lake
        ret
@forest:
        load pic_forest
        ret

; Above the plinth: which room this is, and the picture to wake next.
draw_goal:
        jeq room, 0, @r0
        jeq room, 1, @r1
        jeq room, 2, @r2
        text 0x1CF, 31, 2, 13
        jmp @name
@r2:
        text 0x1B8, 31, 2, 13
        jmp @name
@r0:
        text 0x1B6, 31, 2, 13
        jmp @name
@r1:
        text 0x1B7, 31, 2, 13
@name:
        jeq goal, 0, @lake
        jeq goal, 1, @forest
        jeq goal, 2, @valley
        text 0x1B3, 1, 144, 14
        ret
@lake:
        text 0x1B0, 1, 144, 14
        ret
@forest:
        text 0x1B1, 1, 144, 14
        ret
@valley:
        text 0x1B2, 1, 144, 14
        ret

.include "shared/scene.inc"

.include "shared/ember_common.inc"
