; Part 16007: the summit and the end. Ember lights the great lamp; after a
; while (or on the action button) the game goes back to the title.

.define t, v0x10

start:
        seti VAR_DISPLAY_DELAY, 2
        palette 0
        load ins_bell
        load ins_bass
        load ins_drone
        load mod_box
        load pic_summit
        music mod_box, 0, 0
        seti t, 0

frame:
        copypage 0, 1
        selectpage 1
        jlt t, 30, unlit
        draw end.beacon, 200, 110
unlit:
        draw2 common.ember_lamp, 150, 140
        text 0x01A, 16, 20, 15
        jlt t, 40, caption_done
        text 0x01B, 2, 36, 1
        text 0x01C, 3, 178, 15
        jlt t, 60, caption_done
        text 0x036, 3, 189, 11          ; the button is taken from now on
caption_done:
        display 1
        addi t, 1
        jlt t, 60, wait
        jeq VAR_INPUT_BUTTON, 1, to_title
        jlt t, 250, wait
to_title:
        load 16000
wait:
        yield
        jmp frame
