; Part 16001: the cave mouth, the one scene the player walks through.
; Page 3 holds mist stripes that are copied onto the drawing page with a
; scroll every frame; the window shows the valley picture of page 0 through
; its pane; the ceiling lamp's beam brightens what lies under it. Ember walks
; with the four directions, raises the lamp with the action button (a sound on
; channel 0 over the music on channels 1 to 3, and a flash of palette 1), and
; leaves the cave by walking off the right edge.

.define x, v0x10
.define y, v0x11
.define anim, v0x12
.define act, v0x13
.define tmp, v0x14
.define mist, v0x15
.define count, v0x16
.define sy, v0x17
.define held, v0x18                ; the button was down in the last frame

.equ ACT_FRAMES, 12

start:
        seti VAR_DISPLAY_DELAY, 2
        load ins_bass
        load ins_lead
        load ins_drum
        load snd_zap
        load mod_cave
        load pic_valley                 ; the valley, into page 0
        palette 0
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
        seti x, 30
        seti y, 150
        seti anim, 0
        seti act, 0
        seti mist, 0
        seti held, 1                    ; a press that started the scene does not count

frame:
        fillpage 1, 1
        addi mist, 1
        mov VAR_PAGE_SCROLL, mist
        andi VAR_PAGE_SCROLL, 15
        copypage 0x83, 1                ; page 3, scrolled down by 0..15 rows
        selectpage 1
        draw cave.window, 160, 100
        draw cave.lamp_hood, 236, 5
        draw cave.floor, 160, 175
        draw cave.rock, 60, 178
        draw cave.rock, 250, 174
        call draw_ember
        draw cave.beam, 236, 80         ; after Ember: the beam lights Ember too
        text 0x00A, 1, 190, 15
        display 1

        ; the music ends soon: start it again
        jne VAR_MUSIC_MARK, 9, input
        seti VAR_MUSIC_MARK, 0
        music mod_cave, 0, 0

input:
        jgt act, 0, acting
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 0, raise
        jmp walk
released:
        seti held, 0
walk:
        ; walk: 4 pixels a frame sideways, 2 up or down
        mov tmp, VAR_INPUT_LEFT_RIGHT
        shl tmp, 2
        add x, tmp
        mov tmp, VAR_INPUT_UP_DOWN
        add y, tmp
        add y, tmp
        jge y, 130, y_low
        seti y, 130
y_low:
        jle y, 160, y_ok                ; lower, Ember's feet would reach the hint
        seti y, 160
y_ok:
        jge x, 14, x_ok
        seti x, 14
x_ok:
        jgt x, 306, leave
        ; the walking frames advance only while a direction is held
        jeq VAR_INPUT_DIR_MASK, 0, stand
        addi anim, 1
        andi anim, 7
        jmp next
stand:
        seti anim, 0
        jmp next

raise:
        seti held, 1
        seti act, ACT_FRAMES
        sound snd_zap, 24, 63, 0        ; channel 0: the music leaves it free
        palette 1
        jmp next

acting:
        addi act, -1
        jne act, 8, next
        palette 0

next:
        yield
        jmp frame

leave:
        load 16002
        yield
        jmp frame

; Draws Ember at (x, y): the lamp-raising frame while acting, else walking
; frame anim / 2.
draw_ember:
        jgt act, 0, e_act
        mov tmp, anim
        shr tmp, 1
        jeq tmp, 0, e_0
        jeq tmp, 1, e_1
        jeq tmp, 2, e_2
        draw cave.walk3, x, y
        ret
e_0:
        draw cave.walk0, x, y
        ret
e_1:
        draw cave.walk1, x, y
        ret
e_2:
        draw cave.walk2, x, y
        ret
e_act:
        draw cave.act, x, y
        ret
