#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo on the real platform: orv runs it in its SDL window on a virtual X
# server. Keys sent with xdotool reach the game (the action key leaves the
# title, the right arrow moves Ember, a code typed on the code screen leads
# to its scene), screenshots match the headless frames of the same moments
# once the 240 screen rows are brought back to 200, the disk audio driver
# writes sound while the music plays, and Escape ends the program with status
# 0. The window's own keys: F9 records a walk that orvkit replays to the
# very frame F12 wrote as PNG, F3 and F2 change the slot with an on-screen
# message, F11 shows and hides the machine overlay, a shorter message
# replaces a longer one without a trace, F1's menu lists the slot saved with
# its picture, loads it and replays a recording, its keys page binds the code
# screen to another key, which then opens it, and on a 1024x768 screen orv
# starts full screen
# at the largest whole scale, Alt+Return and Alt+1/2/3 switch between full
# screen and a window and pick the scale, which the next start keeps, and
# without a sound device it plays without sound.
# Without Xvfb (or its helper tools) the test says so and exits 77, which
# CTest reports as skipped.
# Usage: demo_window_test.sh ORV ORVKIT BUILD_DIR
set -u
ORV=$(realpath "$1")
ORVKIT=$(realpath "$2")
SRC=$(dirname "$(realpath "$0")")/..
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

# SDL 1.2 shows 16-bit pixels byte-swapped when a big-endian client draws on
# a little-endian X server (a plain SDL program does the same), so the
# screenshots cannot be compared there.
if [ -n "${ORV_BIG_ENDIAN_CLIENT:-}" ]; then
	echo "SKIP: big-endian client under a little-endian X server: SDL 1.2 swaps 16-bit pixels"
	exit 77
fi
for tool in Xvfb xdotool import convert compare; do
	if ! command -v "$tool" >/dev/null 2>&1; then
		echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
		exit 77
	fi
done

"$ORVKIT" build "$SRC/demo/manifest.txt" game >/dev/null || { echo "FAIL: the demo does not build"; exit 1; }

# The headless frames to compare with: the title once its credits and prompt
# are up (frame 178), and the cave right after the action key (frame 198).
echo "180 press action" >keys.txt
"$ORVKIT" play game --frames 200 --input keys.txt --png-dir headless >/dev/null
# And the music box, reached by typing its code on the code screen of the
# cave: the scene starts at frame 233.
printf '180 press action\n190 code\n200 char s\n202 char i\n204 char n\n206 char g\n' >code-keys.txt
"$ORVKIT" play game --frames 260 --input code-keys.txt --png-dir headless-code >/dev/null

# A virtual screen of size and depth $1 on a free display number, which it
# writes to display.txt.
start_xvfb() {
	rm -f display.txt
	Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>display.txt 2>xvfb.log &
	xvfb=$!
	for _ in $(seq 200); do
		test -s display.txt && break
		sleep 0.1
	done
}
# First one of the window's size and depth.
start_xvfb 320x240x16
if ! test -s display.txt; then
	kill "$xvfb" 2>/dev/null
	echo "SKIP: Xvfb did not start: $(head -c 300 xvfb.log)"
	exit 77
fi
DISPLAY=:$(head -n 1 display.txt)
export DISPLAY
cleanup() {
	kill "$orv" "$xvfb" 2>/dev/null
	rm -rf "$WORK"
}

# Under the leak checker: the X client library keeps a few bytes of its own
# to the end; they are not the interpreter's.
echo "leak:libX11.so" >lsan.supp
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" \
	LSAN_OPTIONS="suppressions=$WORK/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
	timeout 120 "$ORV" --datapath=game --savepath=. >orv.out 2>orv.err &
orv=$!
trap cleanup EXIT

# A screenshot of window $1 (root: the whole screen) into $2. import waits
# for a click when it is given no window, and an X call can wait for ever on
# a server that is stuck: neither may hold the test.
shot() {
	test -n "$1" || return 1
	timeout 15 import -window "$1" "$2" 2>/dev/null
}
# Mean difference of two pictures reduced to 40 x 25 blocks of colour, in
# percent of full scale: the screenshot is squeezed from 240 rows to 200.
difference() {
	convert "$1" -scale '320x200!' -scale '40x25!' a.png
	convert "$2" -define png:color-type=2 -scale '40x25!' b.png
	compare -metric MAE a.png b.png null: 2>&1 | sed -E 's/.*\(([0-9.e-]+)\).*/\1/' | awk '{ printf "%d", $1 * 100 }'
}
# Takes screenshots until one differs from the frame by at most 4 percent;
# gives up after about $2 tries.
wait_for_frame() {
	local frame=$1 tries=$2
	for _ in $(seq "$tries"); do
		shot root shot.png
		if test -s shot.png && test "$(difference shot.png "$frame")" -le 4; then
			return 0
		fi
		sleep 0.25
	done
	return 1
}
# Runs COMMAND... every 0.2 s until it succeeds; gives up after about 10 s.
# A busy machine draws late, so the checks of the window wait for what they
# look for instead of for a fixed time.
wait_until() {
	for _ in $(seq 50); do
		"$@" && return 0
		sleep 0.2
	done
	return 1
}
# An X call of xdotool, tried again when it fails: on a busy machine the
# connection to the server can fail now and then, and a key left down would
# reach the next window too.
xdo() {
	for _ in 1 2 3 4 5; do
		timeout 10 xdotool "$@" && return 0
		sleep 0.2
	done
	return 1
}
key() { # holds a key for a while, so that the game's frame sees it down
	xdo keydown "$1"
	sleep "$2"
	xdo keyup "$1"
}

check "the title appears in the window and matches the headless frame" wait_for_frame headless/frame-000178.png 80
cp shot.png title.png
check "the title is not the cave (the comparison can tell them apart)" \
	test "$(difference title.png headless/frame-000198.png)" -ge 10

# The title takes the key at once; it is pressed again until the cave shows,
# as a press can fall before the window reads keys.
start_cave() {
	for _ in $(seq 15); do
		key Return 0.2
		wait_for_frame headless/frame-000198.png 4 && return 0
	done
	return 1
}
check "the action key starts the cave, which matches the headless frame" start_cave
cp shot.png cave.png

# A short walk: the first drip of the cave's roof falls at x 100.
key Right 0.3
sleep 0.3
shot root walked.png
# Ember stood at x 30: that part of the screen changes, the window stays.
convert cave.png -crop 40x70+12+138 +repage a0.png
convert walked.png -crop 40x70+12+138 +repage b0.png
moved=$(compare -metric MAE a0.png b0.png null: 2>&1 | sed -E 's/.*\(([0-9.e-]+)\).*/\1/' | awk '{ printf "%d", $1 * 100 }')
check "holding the right arrow moves Ember away ($moved percent change)" test "$moved" -ge 5

# Black pixels at the on-screen message's place, bottom left: its box is
# black, the cave's floor and its own white hint text there are not.
message_pixels() {
	convert "$1" -crop 220x14+5+219 +repage -fill white +opaque black -negate \
		-format '%[fx:int(mean*w*h+0.5)]' info:
}
# The screen is free of the message once a screenshot has at most 20 of its
# pixels; the screenshot is left in recorded.png.
message_gone() {
	shot root recorded.png && test "$(message_pixels recorded.png)" -le 20
}

# The recorder: F9 starts it in the cave (saving the state to start from
# beside it, not in a slot), a walk, F12 writes the page shown, F9 stops. The script replayed
# headless gives the frame the window showed: the F12 PNG equals it pixel for
# pixel, and a screenshot of the window matches it.
key F9 0.1
sleep 0.3
key Left 0.3
# The start's messages ("Recording orv.r00", then "Saved state to slot 0")
# stand over the picture for 2 s; the shot is of the game's picture alone,
# taken once they are gone.
sleep 1.5
check "the recorder's messages go" wait_until message_gone
key F12 0.1
sleep 0.3
key F9 0.1
sleep 0.3
check "F9 writes the recording orv.r00" wait_until test -s orv.r00
check "its starting state is a file of its own beside it, orv.r00.state" test -s orv.r00.state
check "the replay command starts from it" grep -q -- '^# orvkit play .* --state .*/orv.r00.state ' orv.r00
check "the recording wrote no save slot" test ! -e orv.s00
check "F12 writes orv-shot-0001.png" wait_until test -s orv-shot-0001.png
check "the screenshot is 320x200" test "$(identify -format '%wx%h' orv-shot-0001.png 2>/dev/null)" = 320x200
replay=$(sed -n '1s/^# //p' orv.r00)
shot_frame=$(sed -n 's/^# orv-shot-0001.png shows frame \([0-9]*\)$/\1/p' orv.r00)
# --seed comes with the headless player's time-seed option; an orvkit without
# it cannot take the command as written.
if ! "$ORVKIT" play --help | grep -q -- --seed; then
	replay=${replay% --seed *}
fi
read -ra replay_args <<<"${replay#orvkit }"
"$ORVKIT" "${replay_args[@]}" --png-dir replayed >replay.out 2>replay.err
rc=$?
check "the replay command of the recording runs (status $rc)" test "$rc" -eq 0
frame_png=replayed/frame-$(printf '%06d' "${shot_frame:-0}").png
check "the replay shows frame ${shot_frame:-?} that the screenshot was taken of" test -s "$frame_png"
check "the F12 PNG is the replayed frame, pixel for pixel" \
	test "$(identify -format '%#' orv-shot-0001.png 2>/dev/null)" = "$(identify -format '%#' "$frame_png" 2>/dev/null)"
check "the window showed the replayed frame" test "$(difference recorded.png "$frame_png")" -le 4
# A second recording numbers on and leaves the first one as it was.
first=$(md5sum orv.r00 orv.r00.state)
key F9 0.1
sleep 0.3
key F9 0.1
sleep 0.3
check "a second recording is orv.r01, beside its state" wait_until test -s orv.r01 -a -s orv.r01.state
check "the first recording and its state are as they were" test "$(md5sum orv.r00 orv.r00.state)" = "$first"

key F3 0.1
sleep 0.3
shot root slot.png
check "F3 prints the slot line" wait_until grep -q '^Current game state slot is 1$' orv.out
check "the slot message shows over the picture ($(message_pixels slot.png) of its pixels)" \
	test "$(message_pixels slot.png)" -ge 1500
sleep 2.5
shot root later.png
check "the message is gone after its two seconds ($(message_pixels later.png) of its pixels left)" \
	test "$(message_pixels later.png)" -le 20
key F2 0.1
sleep 0.3
check "F2 steps back to slot 0" wait_until grep -q '^Current game state slot is 0$' orv.out

# F11 shows the machine overlay, its dark blue box at the top left, and F11
# again takes it away; the game does not see the key (the slot stays).
overlay_pixels() {
	convert "$1" -crop 160x40+0+0 +repage -fuzz 6% -fill white +opaque '#000042' -fill black -opaque '#000042' \
		-negate -format '%[fx:int(mean*w*h+0.5)]' info:
}
key F11 0.1
sleep 0.4
shot root overlay.png
check "F11 shows the overlay over the picture ($(overlay_pixels overlay.png) of its pixels)" \
	test "$(overlay_pixels overlay.png)" -ge 1000
key F11 0.1
sleep 0.4
shot root no-overlay.png
check "F11 again hides it ($(overlay_pixels no-overlay.png) of its pixels left)" \
	test "$(overlay_pixels no-overlay.png)" -le 20
# One message box at a time: a shorter message that replaces a longer one
# leaves nothing of it beside it; the picture there is as without a message.
message_tail() {
	convert "$1" -crop 120x14+110+219 +repage -fill white +opaque black -negate \
		-format '%[fx:int(mean*w*h+0.5)]' info:
}
key F3 0.1
key f 0.1
sleep 0.3
shot root shorter.png
check "the shorter message (Sound off) shows ($(message_pixels shorter.png) of its pixels)" \
	test "$(message_pixels shorter.png)" -ge 500
check "nothing of the longer one stays beside it ($(message_tail shorter.png) black pixels there, $(message_tail later.png) without a message)" \
	test "$(message_tail shorter.png)" -le "$(($(message_tail later.png) + 20))"
key f 0.1
key F2 0.1
sleep 2.5

# The menu (F1): a quick save writes the slot's picture beside its state
# file, the menu's slot list shows it, and choosing the slot there loads it.
key d 0.1
sleep 0.5
thumb_written() { test "$(identify -format '%wx%h' orv.s00.png 2>/dev/null)" = 80x50; }
check "a quick save writes the slot's picture orv.s00.png, 80x50" wait_until thumb_written
key F1 0.1
sleep 0.5
shot root menu.png
check "F1 opens the menu over the picture" test "$(difference menu.png cave.png)" -ge 10
key Down 0.1
key Down 0.1
key Return 0.1
sleep 0.5
shot root slots.png
convert slots.png -crop 80x50+20+40 +repage thumb-shown.png
thumb_diff=$(compare -metric MAE thumb-shown.png orv.s00.png null: 2>&1 | sed -E 's/.*\(([0-9.e-]+)\).*/\1/' |
	awk '{ printf "%d", $1 * 100 }')
check "the slot list shows the picture of the slot saved earlier (${thumb_diff:-?} percent off)" \
	test "${thumb_diff:-100}" -le 3
key Return 0.1
sleep 0.5
check "choosing the slot in the list loads it" wait_until grep -q '^Loaded state from slot 0$' orv.out
check "and the game plays on in the cave" wait_for_frame cave.png 20

# The menu's Replay page lists the recordings, the newest first: orv.r00 is
# the second. Chosen, it plays in the window, "REPLAY" in the top right
# corner (its yellow letters) for as long as it lasts, and gone once it has
# ended.
replay_pixels() {
	convert "$1" -crop 60x12+258+4 +repage -fuzz 12% -fill white -opaque '#FFD040' -fill black +opaque white \
		-format '%[fx:int(mean*w*h+0.5)]' info:
}
replay_shown() {
	shot root replaying.png && test "$(replay_pixels replaying.png)" -ge 40
}
replay_gone() {
	shot root replayed.png && test "$(replay_pixels replayed.png)" -le 5
}
key F1 0.1
for _ in 1 2 3; do
	key Down 0.1
done
key Return 0.1
key Down 0.1
key Return 0.1
check "the menu's Replay plays orv.r00 in the window, REPLAY showing" wait_until replay_shown
check "and the label goes when the replay has ended" wait_until replay_gone

check "no settings file until a setting changes" test ! -e orv.cfg

# The menu's keys page (Options, Keys) binds the code screen to Insert:
# Return on its row, then the new key. The binding is written to orv.cfg
# at once.
key F1 0.1
sleep 0.3
for k in Down Down Down Down Return Down Down Down Return Down Down Down Down Down Return; do
	key "$k" 0.05
	sleep 0.05
done
sleep 0.2
key Insert 0.1
check "the keys page writes the new key to orv.cfg" wait_until grep -q '^key_code = Insert$' orv.cfg
for k in Escape Escape Escape; do
	key "$k" 0.05
	sleep 0.1
done
sleep 0.3

# The rebound code key and four typed letters reach the code screen through
# the window's key map, and none of them is taken as a quick key.
check "the music box is not the cave (the comparison can tell them apart)" \
	test "$(difference cave.png headless-code/frame-000260.png)" -ge 10
key Insert 0.2
sleep 0.3
for letter in s i n g; do
	key "$letter" 0.1
	sleep 0.1
done
check "the code SING typed in the window leads to the music box" wait_for_frame headless-code/frame-000260.png 40

key Escape 0.1
for _ in $(seq 100); do
	kill -0 "$orv" 2>/dev/null || break
	sleep 0.1
done
wait "$orv"
rc=$?
check "Escape ends orv with status 0 (got $rc)" test "$rc" -eq 0
test "$rc" -eq 0 || tail -n 20 orv.err

# SDL's disk driver writes signed 8-bit samples; silence is 0.
loud=$(tr -d '\000' <audio.raw | wc -c)
check "the disk audio holds sound while the music played ($loud non-zero bytes)" test "$loud" -gt 20000
rm -f orv.cfg

# Window and scale, on a screen larger than the picture.
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
start_xvfb 1024x768x16
DISPLAY=:$(head -n 1 display.txt)
start_orv() {
	SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${ORV_TEST_AUDIO:-dummy} \
		LSAN_OPTIONS="suppressions=$WORK/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
		"$ORV" --datapath=game --savepath=. >>orv.out 2>>orv.err &
	orv=$!
	win=
	for _ in $(seq 100); do
		win=$(timeout 10 xdotool search --name Quenthar 2>/dev/null | head -n 1)
		test -n "$win" && break
		kill -0 "$orv" 2>/dev/null || break
		sleep 0.2
	done
	check "orv's window appears" test -n "$win"
	if [ -z "$win" ]; then
		timeout 10 xwininfo -root -tree | head -n 20
		tail -n 5 orv.err
	fi
}
# The size of a screenshot of orv's window, and whether a window covering
# the whole screen is up (SDL's full-screen window).
window_size() {
	rm -f win.png
	shot "$win" win.png && identify -format '%wx%h' win.png 2>/dev/null
}
full_screen() {
	local w
	for w in $(timeout 10 xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
		timeout 10 xwininfo -id "$w" | grep -q 'Width: 1024' && timeout 10 xwininfo -id "$w" | grep -q IsViewable && return 0
	done
	return 1
}
# size_is WxH: whether the window's screenshot is that size, which stays in
# $size.
size_is() {
	size=$(window_size)
	test "$size" = "$1"
}
# check_size NAME WxH: the window reaches that size within the wait.
check_size() {
	wait_until size_is "$2"
	check "$1 (got $size)" test "$size" = "$2"
}
not_full_screen() { ! full_screen; }
# Keys go to the focused window; without a window manager a new window does
# not take the focus itself. The checks after a key wait for its effect.
alt_key() {
	timeout 10 xdotool windowfocus "$win" 2>/dev/null
	xdo key "alt+$1"
}
# Escape to orv's window; its status in rc. A run that does not end within
# ten seconds is stopped, and its status says so.
end_orv() {
	timeout 10 xdotool windowfocus "$win" 2>/dev/null
	key Escape 0.1
	for _ in $(seq 100); do
		kill -0 "$orv" 2>/dev/null || break
		sleep 0.1
	done
	kill -9 "$orv" 2>/dev/null
	wait "$orv"
	rc=$?
}
start_orv
check "without a settings file orv starts full screen" wait_until full_screen
check_size "at the largest whole scale that fits 1024x768: 960x720" 960x720
alt_key Return
check "Alt+Return gives a window" wait_until not_full_screen
check_size "the window opens at the largest scale that fits 1024x768: 960x720" 960x720
alt_key 2
check_size "Alt+2 gives 640x480" 640x480
# A resized window is drawn at the next frame.
shows_title() { shot "$win" win.png && test "$(difference win.png headless/frame-000178.png)" -le 4; }
check "the picture at 2x is the title" wait_until shows_title
alt_key 1
check_size "Alt+1 gives 320x240" 320x240
alt_key 3
check_size "Alt+3 gives 960x720" 960x720
alt_key Return
check "Alt+Return again gives full screen" wait_until full_screen
alt_key 2
check_size "full screen at 2x: 640x480" 640x480
# The window takes its new size before orv writes the settings file, and
# full screen is in it since Alt+Return: the check waits for the new scale.
check "the settings file keeps the scale" wait_until grep -q '^scale = 2$' orv.cfg
check "the settings file keeps full screen at 2x" grep -q '^fullscreen = yes$' orv.cfg
alt_key Return
check "Alt+Return back to a window is kept in the settings file" \
	wait_until grep -q '^fullscreen = no$' orv.cfg
end_orv
check "Escape ends the second run with status 0 (got $rc)" test "$rc" -eq 0
start_orv
check_size "the next start opens the kept window at 2x" 640x480
check "the next start is not full screen" not_full_screen
end_orv
check "Escape ends the third run with status 0 (got $rc)" test "$rc" -eq 0
test "$rc" -eq 0 || tail -n 20 orv.err

# No sound device: orv warns with SDL's reason, says so over the picture and
# plays without sound.
ORV_TEST_AUDIO=no-such-device start_orv
# White pixels (the message's letters) at the message's place in a
# screenshot of the window brought to 320x240.
window_message_letters() {
	shot "$win" nosound.png && convert nosound.png -scale '320x240!' -crop 310x14+5+219 +repage \
		-fuzz 10% -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]' info:
}
nosound_message() {
	for _ in $(seq 20); do
		test "$(window_message_letters)" -ge 200 && return 0
		sleep 0.1
	done
	return 1
}
# Screenshots of the window until one matches the headless frame $1.
wait_for_window_frame() {
	for _ in $(seq "$2"); do
		shot "$win" win.png && test "$(difference win.png "$1")" -le 4 && return 0
		sleep 0.25
	done
	return 1
}
check "without a sound device orv warns with SDL's reason" \
	wait_until grep -q '^WARNING: SDLStub::openAudio() no sound device (.*), playing without sound!$' orv.err
check "and says so over the picture" nosound_message
check "and plays: the title appears" wait_for_window_frame headless/frame-000178.png 80
window_message_gone() { test "$(window_message_letters)" -le 20; }
check "the message goes after its time ($(window_message_letters) of its letters' pixels left)" \
	wait_until window_message_gone
end_orv
check "Escape ends the run without sound with status 0 (got $rc)" test "$rc" -eq 0

# A display that answers late, as a busy machine's can: orv asks it again
# until it opens instead of giving up full screen. The screen comes up half
# a second after orv starts, on a number of its own (the free numbers Xvfb
# picks itself are the low ones).
rm -f orv.cfg
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
late=$((500 + $$ % 400))
while [ -e "/tmp/.X$late-lock" ] || [ -e "/tmp/.X11-unix/X$late" ]; do
	late=$((late + 1))
done
DISPLAY=:$late
(
	sleep 0.5
	exec Xvfb ":$late" -screen 0 1024x768x16 -nolisten tcp 2>xvfb.log
) &
xvfb=$!
start_orv
check "a display that opens late still gets full screen" wait_until full_screen
end_orv
check "Escape ends the run on the late display with status 0 (got $rc)" test "$rc" -eq 0
finish_checks
