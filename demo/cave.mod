# The cave's music. It leaves channel 0 free for Ember's sound effect.
#   mark 9  the song is about to end: the scene starts it again
row_ms 110
instrument 1 ins_bass 24
instrument 2 ins_lead 16
instrument 3 ins_drum 13
order 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 2

pattern 0
 0:        | A-0 1     | E-2 2     | C-2 3
 8:        |           |           | C-2 3 v-8
16:        | A-0 1     | C-2 2     | C-2 3
24:        |           | D-2 2     | C-2 3 v-8
32:        | F-0 1     | E-2 2     | C-2 3
40:        |           |           | C-2 3 v-8
48:        | G-0 1     | G-2 2     | C-2 3
56:        |           | E-2 2 v-6 | C-2 3 v-8

pattern 1
 0:        | A-0 1     | A-2 2     | C-2 3
 8:        |           | G-2 2     | C-2 3 v-8
16:        | A-0 1     | E-2 2     | C-2 3
24:        |           | C-2 2     | C-2 3 v-8
32:        | D-1 1     | D-2 2     | C-2 3
40:        |           | F-2 2     | C-2 3 v-8
48:        | E-1 1     | E-2 2     | C-2 3
56:        |           | B-1 2 v-6 | C-2 3 v-8

pattern 2
 0:        | A-0 1     | A-1 2     |
60:        | mark 9    |           |
