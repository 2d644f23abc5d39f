#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo from the toolkit's command line: it builds, `orvkit check` finds
# nothing wrong, and `orvkit play` runs the whole game headless with captures
# and the same result every time.
# Usage: demo_headless_test.sh ORV ORVKIT BUILD_DIR
set -u
ORVKIT=$(realpath "$2")
SRC=$(dirname "$(realpath "$0")")/..
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

"$ORVKIT" build "$SRC/demo/manifest.txt" game >build.txt 2>&1
rc=$?
check "orvkit build of the demo exits 0 (got $rc)" test "$rc" -eq 0
check "the demo's scripts assemble without a warning" eval '! grep -q warning: build.txt'
"$ORVKIT" check game >check.txt 2>&1
rc=$?
check "the build puts the text table beside the catalogue" cmp -s "$SRC/demo/texts.txt" game/texts.txt
check "orvkit check passes on the demo (got $rc)" test "$rc" -eq 0
check "orvkit check read every entry with no fault" grep -qE '^[0-9]+ entries checked, 0 bad$' check.txt

# The run quits a few seconds after the playthrough's last key.
last=$(grep -oE '^[0-9]+' "$SRC/tests/demo/playthrough.txt" | sort -n | tail -1)
quit=$((last + 160))
{
	cat "$SRC/tests/demo/playthrough.txt"
	echo "$quit quit"
} >script.txt
"$ORVKIT" play game --input script.txt --png-dir frames --wav sound.wav >out1.txt 2>err1.txt
rc=$?
check "the playthrough ends with status 0 (got $rc)" test "$rc" -eq 0
check "it shows $((quit + 1)) frames (quit lands in frame $((quit + 1)))" grep -qE "^frames $((quit + 1)) hash [0-9a-f]{16}\$" out1.txt
check "no warning on the way" test ! -s err1.txt
check "one PNG per frame" test "$(find frames -name 'frame-*.png' | wc -l)" -eq $((quit + 1))
# Frames of 40 ms: 8-bit mono sound at 44100 Hz, less a second.
size=$(stat -c %s sound.wav)
check "the WAV covers the run ($size bytes)" test "$size" -gt $(((quit + 1) * 40 * 441 / 10 - 44100))
check "the WAV is not all silence" test "$(tail -c +45 sound.wav | tr -d '\200' | wc -c)" -gt 100000

"$ORVKIT" play game --input script.txt >out2.txt 2>/dev/null
check "a second run gives the same frames (same closing line)" cmp -s out1.txt out2.txt

# The toolkit reads its own output back: every scene's bytecode disassembles
# into source that assembles to the same bytes.
for entry in 21 24 27 30 33 36 39 42 126; do
	"$ORVKIT" extract game "$entry" code.bin &&
		"$ORVKIT" disasm code.bin >code.s &&
		"$ORVKIT" asm code.s again.bin
	check "the bytecode of entry $entry survives disasm and asm" cmp -s code.bin again.bin
done

# The code screen through the command line: the run ends in the music box.
"$ORVKIT" play game --input "$SRC/tests/demo/codes.txt" --debug 2 >codes.txt 2>&1
rc=$?
check "the code-entry run ends with status 0 (got $rc)" test "$rc" -eq 0
check "SING loads the music box's bytecode (entry 36)" grep -q 'Resource::readBank(36)' codes.txt
# The pinned picture and sound: the playthrough's closing line (frames and
# the hash of every displayed frame) and the WAV's checksum, as held in
# tests/golden/demo-replay.txt. A change to the rasteriser, the mixer or the
# demo that alters them fails here instead of passing run against run. After
# checking the new frames and sound by eye and ear, rerun with
# ORV_UPDATE_GOLDEN=1 to rewrite the file, and say in the commit why they
# changed.
pinned="$SRC/tests/golden/demo-replay.txt"
{
	cat out1.txt
	echo "wav sha256 $(sha256sum sound.wav | cut -d' ' -f1)"
} >replay.txt
if [ "${ORV_UPDATE_GOLDEN:-}" = 1 ]; then
	cp replay.txt "$pinned"
fi
check "the playthrough's frames and sound are the pinned ones (ORV_UPDATE_GOLDEN=1 rewrites $pinned)" cmp -s replay.txt "$pinned"
finish_checks
