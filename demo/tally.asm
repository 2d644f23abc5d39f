; Part 16003: the tally machine. A counter n climbs from 0 to 10; six lights
; show n = 5, n != 5, n > 5, n >= 5, n < 5 and n <= 5, each comparison taken
; with a different kind of second operand (a byte, a variable, a word). The
; lights are drawn by a subroutine that calls another; their positions come
; from shifts and additions.

.define n, v0x10
.define t, v0x11
.define i, v0x12
.define lit, v0x13
.define lx, v0x14
.define tmp, v0x15
.define five, v0x16
.define zoom, v0x17

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 0
        seti n, 0
        seti t, 0
        seti five, 5
        load ins_bass
        load ins_lead
        load ins_drum
        load mod_cave
        music mod_cave, 0, 0

frame:
        fillpage 2, 0
        selectpage 2
        draw tally.case, 160, 92
        draw2 common.ember, 24, 172
        ; light 0: n = 5 (a byte)
        seti i, 0
        seti lit, 0
        jne n, 5, l0
        seti lit, 1
l0:     call light
        ; light 1: n != five (a variable)
        seti i, 1
        seti lit, 1
        jne n, five, l1
        seti lit, 0
l1:     call light
        ; light 2: n > 5 (a word)
        seti i, 2
        seti lit, 0
        jle n, w:5, l2
        seti lit, 1
l2:     call light
        ; light 3: n >= 5
        seti i, 3
        seti lit, 0
        jlt n, 5, l3
        seti lit, 1
l3:     call light
        ; light 4: n < five
        seti i, 4
        seti lit, 0
        jge n, five, l4
        seti lit, 1
l4:     call light
        ; light 5: n <= 5 (a word)
        seti i, 5
        seti lit, 0
        jgt n, w:5, l5
        seti lit, 1
l5:     call light
        ; the counter bar: zoom = (n * 6) OR 4; its middle moves right by
        ; 1.5 * zoom, so that its left end stays near x = 60
        mov zoom, n
        shl zoom, 1
        mov tmp, zoom
        add zoom, tmp
        add zoom, tmp
        ori zoom, 4
        mov tmp, zoom
        shr tmp, 1                      ; the bar is 200 wide at zoom 64
        add tmp, zoom
        addi tmp, 60
        mov lx, tmp
        andi lx, 0x1FF
        draw tally.bar, lx, 130, zoom
        draw tally.mark5, 109, 130
        text 0x010, 1, 20, 15
        text 0x011, 0, 100, 15
        display 2
        addi t, 1
        jlt t, 10, wait
        seti t, 0
        addi n, 1
        jle n, 10, wait
        load 16004
wait:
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
