#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# orvkit debug on the tutorial's game: a breakpoint at a label and one at a
# source line stop there and show the thread at the right FILE:LINE, a
# watched variable shows its value changing, step goes one line on, the
# pages and the palette come out as PNG, and a fatal error stops with the
# state instead of ending the session. The debug information that orvkit
# build writes beside the game changes nothing for the interpreter.
# Usage: orvkit_debug_test.sh ORV ORVKIT BUILD_DIR
set -u
ORVKIT=$(realpath "$2")
SRC=$(dirname "$(realpath "$0")")/..
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

# The tutorial's game: `orvkit new`, then its first main.asm, the lamp that
# the arrow keys move.
"$ORVKIT" new mygame >/dev/null
awk '/^```asm file=mygame\/main.asm/ { n++; f = n == 1; next } /^```/ { f = 0 } f' \
	"$SRC/docs/tutorial.md" >mygame/main.asm
check "the tutorial's main.asm is there" grep -q '^frame:' mygame/main.asm
"$ORVKIT" build mygame/manifest.txt mygame/out >build.txt 2>&1
check "the game builds" test $? -eq 0
check "the build writes the debug information" grep -q '^bytecode 21 main mygame/main.asm$' mygame/out/debug.txt
"$ORVKIT" check mygame/out >check.txt 2>&1
check "orvkit check passes beside it ($(cat check.txt))" grep -qE '^3 entries checked, 0 bad$' check.txt

# The line of the first instruction at or after a pattern's line.
line_of() {
	awk -v pat="$1" '
		index($0, pat) { found = 1 }
		found && $0 !~ /^[ \t]*(;.*)?$/ && $0 !~ /^[A-Za-z_.][A-Za-z0-9_.]*:[ \t]*$/ { print NR; exit }
	' mygame/main.asm
}
frame_line=$(line_of 'frame:')
add_line=$(line_of 'add x, step')
next_line=$((add_line + 1))

echo "10 down right" >walk.txt
cat >session.txt <<EOS
break frame
continue
threads
continue
continue
page 1 page1.png
palette palette.png
delete
watch x
continue
step
threads
print x
set x 300
print step
print 0x10
break main.asm:$add_line
continue
vars
continue
quit
EOS
"$ORVKIT" debug mygame/out --input walk.txt <session.txt >out.txt 2>err.txt
rc=$?
check "the session ends with status 0 (got $rc: $(tail -n 3 err.txt))" test "$rc" -eq 0
check "break at a label names its line" \
	grep -qF "breakpoint 1 at mygame/main.asm:$frame_line (frame, 0x" out.txt
check "the breakpoint stops there, at the right FILE:LINE" \
	grep -qF "thread 0 at mygame/main.asm:$frame_line (frame, 0x000F), 0 pages shown" out.txt
check "and shows the source line" grep -qE "^$frame_line	 +mov step, VAR_INPUT_LEFT_RIGHT" out.txt
check "threads lists the stopped thread at its line" \
	grep -qE "^thread 0  mygame/main.asm:$frame_line \(frame, 0x000F\)  running$" out.txt
check "continue stops there again a frame later" \
	grep -qF "thread 0 at mygame/main.asm:$frame_line (frame, 0x000F), 2 pages shown" out.txt
check "a watched variable shows its value changing, and where" \
	grep -qF "x changed from 160 to 164, by thread 0 at mygame/main.asm:$add_line (frame+" out.txt
check "the stop is at the next line" grep -qF "thread 0 at mygame/main.asm:$next_line (" out.txt
check "step goes one line on" test "$(grep -c "^thread 0 at mygame/main.asm:$((next_line + 1)) (" out.txt)" -eq 1
check "print takes the .define name" grep -qxF "x (v0x10) = 164 (0x00A4)" out.txt
check "set gives the variable a value" grep -qxF "x (v0x10) = 300 (0x012C)" out.txt
check "print takes a number too" sh -c 'grep -A1 -xF "(orvkit debug) print 0x10" out.txt | grep -qxF "x (v0x10) = 300 (0x012C)"'
check "break at FILE:LINE stops on that line" \
	grep -qF "thread 0 at mygame/main.asm:$add_line (frame+" out.txt
check "the watch sees the value set by hand go on from there" grep -qF "x changed from 300 to 304" out.txt
check "vars names the fixed variables" grep -qxF "VAR_INPUT_LEFT_RIGHT (v0xFC) = 1 (0x0001)" out.txt

# Page 1 at the third stop holds the second page shown, as the player wrote it.
"$ORVKIT" play mygame/out --frames 2 --input walk.txt --png-dir frames >play.txt 2>&1
check "page writes the page as the player shows it" cmp -s page1.png frames/frame-000002.png
check "palette writes a PNG" sh -c 'head -c 8 palette.png | od -An -c | grep -q "P   N   G"'
check "and names its colours" grep -qF "wrote the palette to palette.png: 001030 102045" out.txt

# The interpreter ignores the file: the same frames with it and without it.
"$ORVKIT" play mygame/out --frames 60 --input walk.txt >with.txt 2>&1
rm mygame/out/debug.txt
"$ORVKIT" play mygame/out --frames 60 --input walk.txt >without.txt 2>&1
check "the frames are the same without the debug information" cmp -s with.txt without.txt
printf 'break frame\nbreak 0x0F\ncontinue\nthreads\n' >nodebug.txt
"$ORVKIT" debug mygame/out <nodebug.txt >nodebug-out.txt 2>&1
rc=$?
check "the end of the input ends the session with status 0 (got $rc)" test "$rc" -eq 0
check "without it, labels are unknown" grep -qF "break: no label 'frame': the game has no debug information" nodebug-out.txt
check "and offsets take their place" grep -qF "thread 0 at 0x000F (entry 21, no debug information)" nodebug-out.txt

# A fatal error: the lamp steps on a byte that is no instruction once x
# passes 170.
cp -r mygame bad
rm -rf bad/out
sed -i 's/^        add x, step$/&\n        jgt x, w:170, oops/' bad/main.asm
printf 'oops:\n        .byte 0x3F\n' >>bad/main.asm
bad_line=$(wc -l <bad/main.asm)
"$ORVKIT" build bad/manifest.txt bad/out >/dev/null 2>&1
printf 'continue\nrun 1\nprint step\nquit\n' >fatal.txt
"$ORVKIT" debug bad/out --input walk.txt <fatal.txt >fatal-out.txt 2>&1
rc=$?
check "a session that saw a fatal error ends with status 1 (got $rc)" test "$rc" -eq 1
check "the fatal error stops the game with its message" \
	grep -qF "fatal error: Logic::executeScript() ec=0xFFF invalid opcode=0x3F" fatal-out.txt
check "and shows the failing thread's position" grep -qF "in thread 0 at bad/main.asm:$bad_line (oops, 0x" fatal-out.txt
check "and the jump that led there" grep -qF "after the instruction at bad/main.asm:$next_line (frame+" fatal-out.txt
check "and the threads" grep -qE "^thread 0  bad/main.asm:$bad_line \(oops, 0x[0-9A-F]{4}\)  failed$" fatal-out.txt
check "and the variables" grep -qxF "x (v0x10) = 172 (0x00AC)" fatal-out.txt
check "the session goes on: the game does not" grep -qxF "the game stopped with a fatal error" fatal-out.txt
check "but its state can still be read" grep -qxF "step (v0x12) = 4 (0x0004)" fatal-out.txt

# A game that cannot even start stops at once, before any thread or variable.
mkdir nogame
printf 'threads\nvars\nquit\n' | "$ORVKIT" debug nogame >nogame.txt 2>&1
rc=$?
check "a game without a catalogue stops with status 1 (got $rc)" test "$rc" -eq 1
check "and says why" grep -qF "fatal error: Resource::readEntries() unable to open 'memlist.bin' file" nogame.txt
check "with no thread to show" grep -qxF "no game part has started yet" nogame.txt
check "nor variables" grep -qxF "the game stopped before its variables were set up" nogame.txt

"$ORVKIT" debug >usage.txt 2>&1
check "debug without GAME is bad usage (2)" test $? -eq 2
"$ORVKIT" debug mygame/out --bogus >bogus.txt 2>&1
check "an unknown option is bad usage (2)" test $? -eq 2
check "and is named" grep -qF "unknown option '--bogus'" bogus.txt
"$ORVKIT" debug --help >help.txt 2>&1
check "--help prints the usage" grep -q '^Usage: orvkit debug GAME' help.txt
finish_checks
