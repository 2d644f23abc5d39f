; Part 16000: the title.
; The title follows the music through VAR_MUSIC_MARK: mark 1 starts the
; emblem growing, mark 2 shows the credits, mark 3 makes the prompt blink,
; mark 9 restarts the song at order 1. The prompt shows and the action
; button is taken from the first frame on; a button still held from the
; scene before (the end's Return) counts only once it has been let go.

.define zoom, v0x10
.define blink, v0x11
.define tmp, v0x12
.define via_title, v0x40           ; shared with the code screen (part 16008)
.define held, v0x13                ; the button has been down since the part began
.define g_time, v0x60              ; the run's clock, retries and secret (all scenes)
.define g_mins, v0x61
.define g_retries, v0x62
.define g_secret, v0x63

start:
        seti VAR_DISPLAY_DELAY, 2       ; 25 frames a second
        seti VAR_MUSIC_MARK, 0
        seti zoom, 4
        seti blink, 0
        mov held, VAR_INPUT_BUTTON
        load ins_bass
        load ins_lead
        load ins_drum
        load ins_bell
        load mod_title
        load pic_title                  ; the night sky, into page 0
        palette 0
        music mod_title, 0, 0

frame:
        copypage 0, 1
        selectpage 1
        ; the prompt stands from the first frame and blinks from mark 3 on
        jlt VAR_MUSIC_MARK, 3, prompt
        addi blink, 1
        andi blink, 31
        jge blink, 20, no_prompt
prompt:
        text 0x002, 2, 4, 15
no_prompt:
        text 0x005, 20, 4, 11
        jlt VAR_MUSIC_MARK, 1, input
        ; the emblem grows by 2 a frame up to full size (zoom 64)
        jge zoom, 64, grown
        addi zoom, 2
grown:
        draw title.emblem, 160, 86, zoom
        jlt VAR_MUSIC_MARK, 2, input
        draw.s title.band, 160, 182
        text 0x001, 7, 167, 13
        text 0x003, 2, 178, 15
        text 0x004, 2, 188, 11
        draw.s title.sparkle, 40, 30
        draw.s title.sparkle, 250, 92
input:
        jeq VAR_INPUT_BUTTON, 0, released
        jeq held, 0, begin
        jmp asked
released:
        seti held, 0
asked:
        jeq VAR_INPUT_UP_DOWN, 1, codes
show:
        display 1
        jne VAR_MUSIC_MARK, 9, wait
        seti VAR_MUSIC_MARK, 3
        music mod_title, 0, 1           ; the song ends soon: play it again from order 1
wait:
        yield
        jmp frame

begin:
        seti g_time, 0                  ; a new run
        seti g_mins, 0
        seti g_retries, 0
        seti g_secret, 0
        load 16001
        yield
        jmp frame

codes:
        seti via_title, 1
        load 16008
        yield
        jmp frame
