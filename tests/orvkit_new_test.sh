#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# orvkit new: the project it writes builds at once, orv runs it, and the game
# shows something that reacts to the action key. It refuses a directory that
# holds anything, and a path that is a file.
# Usage: orvkit_new_test.sh ORV ORVKIT BUILD_DIR
set -u
ORV=$(realpath "$1")
ORVKIT=$(realpath "$2")
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

"$ORVKIT" new mygame >new.txt 2>&1
rc=$?
check "orvkit new exits 0 (got $rc)" test "$rc" -eq 0
for f in manifest.txt colours.pal shapes.shp main.asm texts.txt; do
	check "it writes $f" test -s "mygame/$f"
done
"$ORVKIT" build mygame/manifest.txt out >build.txt 2>&1
rc=$?
check "the new project builds (got $rc: $(tail -n 2 build.txt))" test "$rc" -eq 0
"$ORVKIT" check out >check.txt 2>&1
check "orvkit check passes on it" grep -qE '^3 entries checked, 0 bad$' check.txt
check "the text table is copied beside the catalogue" cmp -s mygame/texts.txt out/texts.txt
cp -r out broken
printf '0x001 FINE\n0x00Z NOT AN ID\n' >broken/texts.txt
"$ORVKIT" check broken >broken.txt 2>&1
check "orvkit check refuses a text table the interpreter would not read" test $? -eq 1
check "and names its line" grep -q 'broken/texts.txt:2: expected a text id' broken.txt

# Idle, the frames settle on one picture; with the action key held from
# frame 20 on, the last frame differs from the idle one.
"$ORVKIT" play out --frames 40 --png-dir idle >idle.txt 2>&1
echo "20 down action" >keys.txt
"$ORVKIT" play out --frames 40 --input keys.txt --png-dir held >held.txt 2>&1
check "it plays headless ($(tail -n 1 idle.txt))" grep -qE '^frames 40 hash [0-9a-f]{16}$' idle.txt
if command -v identify >/dev/null; then
	colours=$(identify -format %k idle/frame-000039.png)
	check "it shows a shape and texts: sky, ground, lamp and two text colours (5, got $colours)" test "$colours" -eq 5
fi
check "the idle frames settle" cmp -s idle/frame-000030.png idle/frame-000039.png
check "the action key changes the picture" sh -c '! cmp -s idle/frame-000039.png held/frame-000039.png'
check "the frames before the key are the same" cmp -s idle/frame-000010.png held/frame-000010.png

# A run with no --frames says how far it is now and then, on a terminal only.
echo "600 quit" >quit.txt
if command -v script >/dev/null; then
	script -qec "'$ORVKIT' play out --input quit.txt" /dev/null >tty.txt 2>&1
	check "on a terminal, a run without --frames shows its progress" grep -q "orvkit play: 500 frames" tty.txt
fi
"$ORVKIT" play out --input quit.txt >notty.txt 2>notty-err.txt
check "without a terminal it prints no progress" test ! -s notty-err.txt
check "and ends at the script's quit" grep -qE '^frames 601 hash' notty.txt

if [ -x "$ORV" ]; then
	timeout --preserve-status -s TERM 2 "$ORV" --datapath=out --savepath=. >orv.txt 2>&1 </dev/null
	rc=$?
	check "orv runs it until SIGTERM (status $rc)" test "$rc" -eq 0
fi

before=$(cat mygame/*)
"$ORVKIT" new mygame >again.txt 2>&1
rc=$?
check "a second new into the same directory exits 1 (got $rc)" test "$rc" -eq 1
check "it says the directory is not empty" grep -q "not empty" again.txt
check "and leaves the project as it was" test "$before" = "$(cat mygame/*)"
touch afile
"$ORVKIT" new afile >file.txt 2>&1
check "new onto a file exits 1" test $? -eq 1
mkdir empty
"$ORVKIT" new empty >empty.txt 2>&1
check "new into an empty directory exits 0" test $? -eq 0
"$ORVKIT" new >usage.txt 2>&1
check "new without DIR is bad usage (2)" test $? -eq 2
"$ORVKIT" new --help >help.txt 2>&1
check "new --help prints the usage" grep -q '^Usage: orvkit new DIR' help.txt
finish_checks
