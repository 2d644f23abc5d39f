# The music box: a slow bell tune that the scene speeds up and then stops.
row_ms 150
instrument 1 ins_bell 48
instrument 2 ins_bass 36
order 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0

pattern 0
 0: C-3 1  | C-1 2  |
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
