# The music box: a slow bell tune over a hum that the scene speeds up and
# then stops. Channel 3 marks the beats (mark 1 every 8 rows) that Ember
# strikes the box on; the second half of the song (from order 8), the
# third verse, marks gold notes to strike (3) and blue ones to let pass
# (4). The hum loops: once the music stops it goes on until the scene
# silences the channels.
row_ms 150
instrument 1 ins_bell 26
instrument 2 ins_bass 19
instrument 3 ins_drone 16
order 0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1

pattern 0
 0: C-3 1 | C-1 2 | C-2 3 | mark 1
 4: E-3 1  |        |
 8: G-3 1 | G-0 2 |       | mark 1
12: E-3 1  |        |
16: F-3 1 | F-0 2 |       | mark 1
20: A-3 1  |        |
24: G-3 1 | G-0 2 |       | mark 1
28: F-3 1  |        |
32: E-3 1 | C-1 2 |       | mark 1
36: D-3 1  |        |
40: C-3 1 | A-0 2 |       | mark 1
44: D-3 1  |        |
48: E-3 1 | G-0 2 |       | mark 1
52: D-3 1  |        |
56: C-3 1 | C-1 2 |       | mark 1

pattern 1
 0: G-3 1 | C-1 2 | C-2 3 | mark 3
 4: E-3 1 |       |       |
 8: C-3 1 v-16 | E-0 2 |  | mark 4
12: D-3 1 |       |       |
16: E-3 1 | G-0 2 |       | mark 3
20: F-3 1 |       |       |
24: G-3 1 | C-1 2 |       | mark 3
28: A-3 1 |       |       |
32: F-3 1 v-16 | F-0 2 |  | mark 4
36: E-3 1 |       |       |
40: D-3 1 | G-0 2 |       | mark 3
44: C-3 1 |       |       |
48: B-2 1 v-16 | G-0 2 |  | mark 4
52: D-3 1 |       |       |
56: C-3 1 | C-1 2 |       | mark 3
