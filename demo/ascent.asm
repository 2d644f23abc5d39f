; Part 16006: the climb. Ember climbs the rope up the cleft. The scene is
; drawn into the back buffer (page 0xFF) and shown by swapping the pair, and
; its shapes are placed with every operand form of the drawing instruction:
; word, variable, byte and byte+256 x positions, byte, variable and word y
; positions, zoom from a variable and from a byte, shapes from the part's own
; data and from the shared second shape data, and the short form below the
; bottom edge.

.define ey, v0x10
.define mx, v0x11
.define mzoom, v0x12
.define t, v0x13

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 0
        seti ey, 196
        seti mx, 200
        seti mzoom, 16
        seti t, 0
        load ins_bass
        load ins_lead
        load ins_drum
        load ins_bell
        load mod_title
        music mod_title, 0, 1
        ; make pages 1 and 2 the display pair: 2 on screen, 1 behind it
        fillpage 2, 1
        display 2
        yield

frame:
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
        draw ascent.rope, 160, w:100
        draw2 common.ember_lamp, 160, ey       ; y from a variable, second shapes
        draw.s ascent.rock, 100, 230           ; y past 199: lands at (131, 199)
        draw.s ascent.rock, 200, 199
        text 0x019, 7, 4, 15             ; the rope passes between two words
        display 0xFF                           ; swap the pair
        addi t, 1
        addi ey, -2
        jge mzoom, 64, zoomed
        addi mzoom, 1
zoomed:
        jgt ey, 40, wait
        load 16007
wait:
        yield
        jmp frame
