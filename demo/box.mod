# The music box: a slow bell tune over a hum that the scene speeds up and
# then stops. The hum loops: once the music stops it goes on until the
# scene silences the channels.
row_ms 150
instrument 1 ins_bell 48
instrument 2 ins_bass 36
instrument 3 ins_drone 30
order 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0

pattern 0
 0: C-3 1  | C-1 2  | C-2 3
 4: E-3 1  |        |
 8: G-3 1  | G-0 2  |
12: E-3 1  |        |
16: F-3 1  | F-0 2  |
20: A-3 1  |        |
24: G-3 1  | G-0 2  |
28: F-3 1  |        |
32: E-3 1  | C-1 2  |
36: D-3 1  |        |
40: C-3 1  | A-0 2  |
44: D-3 1  |        |
48: E-3 1  | G-0 2  |
52: D-3 1  |        |
56: C-3 1  | C-1 2  |
