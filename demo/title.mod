# Title music. The mark cells (channel 0) time the title screen:
#   mark 1  the lamp emblem starts to grow
#   mark 2  the credits appear
#   mark 3  the prompt starts to blink
#   mark 9  the song is about to end: the title starts it again at order 1
row_ms 100
instrument 1 ins_bass 27
instrument 2 ins_lead 19
instrument 3 ins_drum 16
instrument 4 ins_bell 24
order 0 1 1 1 1 1 1 1 2

pattern 0
 0: mark 1 | C-1 1     |           |
 8: C-3 4  |           | G-2 2     |
16:        | p1076 1     | p360 2     |
24: G-2 4  |           | C-2 2     |
32: mark 2 | p960 1     | D-2 2     | C-2 3
40:        |           | F-2 2     | C-2 3
48: p180 4  | G-0 1     | G-2 2     | C-2 3
56:        |           | D-2 2 v-8 | C-2 3

pattern 1
 0: mark 3 | C-1 1     | C-3 2     | C-2 3
 4:        |           |           | C-2 3 v-10
 8: G-2 4  | C-1 1     | p180 2     | C-2 3
12:        |           |           | C-2 3 v-10
16:        | p1076 1     | C-3 2     | C-2 3
20:        |           | p240 2     | C-2 3 v-10
24: p180 4  | p1076 1     | G-2 2     | C-2 3
28:        |           |           | C-2 3 v-10
32: C-3 4  | p960 1     | p269 2     | C-2 3
36:        |           | G-2 2     | C-2 3 v-10
40:        | p960 1     | F-2 2     | C-2 3
44:        |           | p360 2     | C-2 3 v-10
48: G-2 4  | G-0 1     | D-2 2     | C-2 3
52:        |           | p360 2     | C-2 3 v-10
56:        | G-0 1     | F-2 2     | C-2 3
60:        |           | D-2 2 v-8 | C-2 3 v-10

pattern 2
 0: C-3 4  | C-1 1     | C-3 2     | C-2 3
16:        | off       | off       |
60: mark 9 |           |           |
