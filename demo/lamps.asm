; Part 16002: the lamp hall. Four lamps, each run by a thread of its own that
; blinks it at its own pace; thread 0 directs: it pauses two lamps, resumes
; them, removes two, and starts a one-shot thread that rings a chime and
; halts. Thread 8 draws the caption and shows the page; threads run in number
; order, so the page is filled first (thread 0), then the lamps (1 to 4), then
; shown (thread 8). Lamps and Ember come from the shared second shape data.

.define t, v0x10
.define on1, v0x21
.define on2, v0x22
.define on3, v0x23
.define on4, v0x24
.define n1, v0x31
.define n2, v0x32
.define n3, v0x33
.define n4, v0x34
.define caption, v0x18
.define on, v0x19
.define lx, v0x1A
.define tmp, v0x1B

start:
        seti VAR_DISPLAY_DELAY, 2
        load ins_bell
        palette 4
        seti t, 0
        seti caption, 0
        seti on1, 1
        seti on2, 1
        seti on3, 1
        seti on4, 1
        seti n1, 1
        seti n2, 1
        seti n3, 1
        seti n4, 1
        setthread 1, lamp1
        setthread 2, lamp2
        setthread 3, lamp3
        setthread 4, lamp4
        setthread 8, show
        yield

direct:
        fillpage 1, 1
        selectpage 1
        draw lamps.arch, 60, 70
        draw lamps.arch, 160, 70
        draw lamps.arch, 260, 70
        draw lamps.floor, 160, 180
        draw2 common.ember, 30, 138
        addi t, 1
        jne t, 40, d1
        pausethreads 2, 3               ; lamps 2 and 3 stop where they are
        seti caption, 1
d1:
        jne t, 80, d2
        resumethreads 2, 3
        seti caption, 2
d2:
        jne t, 120, d3
        removethreads 1, 1
        removethreads 4, 4
        seti caption, 3
d3:
        jne t, 140, d4
        setthread 5, chime
d4:
        jne t, 170, d5
        load 16003
d5:
        yield
        jmp direct

; Each lamp: blink with its own period, drawing itself lit or dark. The
; lamp threads share two subroutines through `on` and `lx`: a slice runs to
; its yield without interruption, so no other thread sees them in between.
lamp1:
        mov on, on1
        djnz n1, l1_draw
        seti n1, 6
        call toggle
        mov on1, on
l1_draw:
        seti lx, 70
        call draw_lamp
        yield
        jmp lamp1

lamp2:
        mov on, on2
        djnz n2, l2_draw
        seti n2, 9
        call toggle
        mov on2, on
l2_draw:
        seti lx, 140
        call draw_lamp
        yield
        jmp lamp2

lamp3:
        mov on, on3
        djnz n3, l3_draw
        seti n3, 13
        call toggle
        mov on3, on
l3_draw:
        seti lx, 210
        call draw_lamp
        yield
        jmp lamp3

lamp4:
        mov on, on4
        djnz n4, l4_draw
        seti n4, 4
        call toggle
        mov on4, on
l4_draw:
        seti lx, 280
        call draw_lamp
        yield
        jmp lamp4

; on = 1 - on
toggle:
        mov tmp, on
        seti on, 1
        sub on, tmp
        ret

draw_lamp:
        jeq on, 0, dark
        draw2 common.lamp_lit, lx, 120
        ret
dark:
        draw2 common.lamp_dark, lx, 120
        ret

; A one-shot thread: one chime, then it ends.
chime:
        sound ins_bell, 20, 50, 2
        halt

; The caption and the display, last in each frame.
show:
        text 0x00B, 6, 10, 15
        jeq caption, 0, s_show
        jeq caption, 1, s_1
        jeq caption, 2, s_2
        text 0x00E, 3, 24, 13
        jmp s_show
s_1:
        text 0x00C, 3, 24, 13
        jmp s_show
s_2:
        text 0x00D, 3, 24, 13
s_show:
        display 1
        yield
        jmp show
