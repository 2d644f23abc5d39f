#!/bin/bash
# SPDX-License-Identifier: MIT
# Command-line contract of orvkit list, check, extract, pack, unpack and build:
# outputs, exit codes (0 done, 1 reported failure, 2 bad usage) and --help.
set -u
ORVKIT="$(realpath "$2")"
WORK="$(mktemp -d -t orvkit_res.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() {
	echo "FAIL: $*"
	failures=$((failures + 1))
}

# expect STATUS COMMAND...: runs the command, output in $WORK/out and $WORK/err.
expect() {
	local want="$1"
	shift
	"$@" >"$WORK/out" 2>"$WORK/err"
	local got=$?
	if [ "$got" != "$want" ]; then
		fail "'$*' exited $got, expected $want: $(cat "$WORK/err")"
	fi
}

cd "$WORK" || exit 1
for i in $(seq 1 300); do echo "row $((i % 17)) of the fixture text"; done >text.txt
head -c 4000 /dev/urandom >noise.bin
cat >manifest.txt <<'MANIFEST'
# index name type prio bank format source storage
3 words 7 2 1 raw text.txt packed
4 noise sample 1 2 raw noise.bin packed
6 copy sample 1 1 raw text.txt plain
MANIFEST

for sub in list check extract pack unpack build; do
	expect 0 "$ORVKIT" "$sub" --help
	grep -q "^Usage: orvkit $sub" out || fail "$sub --help prints no usage"
	expect 2 "$ORVKIT" "$sub"
done
for index in notanumber -1 " 3" 0x 3x; do
	expect 2 "$ORVKIT" extract game "$index" x
done

# The fixture is a catalogue, not a game that starts: no game part's entries.
expect 1 "$ORVKIT" build manifest.txt game
grep -q "game part 16000 needs its palettes at index 20" err || fail "build does not refuse a game that cannot start: $(cat err)"
[ -e game ] && fail "a refused build leaves a game directory behind"
expect 0 "$ORVKIT" build manifest.txt game --catalogue-only
grep -q "note: entry 4 (noise) stored plainly" out || fail "build does not note the plain fallback"
if ! [ -f game/memlist.bin ] || ! [ -f game/bank01 ] || ! [ -f game/bank02 ]; then
	fail "build wrote no game directory"
fi

expect 0 "$ORVKIT" list game
[ "$(grep -c . out)" = 4 ] || fail "list shows $(grep -c . out) lines, expected a header and the 3 entries that exist"
grep -Eq '^ +3 +7 +- +2 +1 +0 +[0-9]+ +[0-9]+ packed$' out || fail "list row of entry 3: $(grep '^ *3 ' out)"
grep -Eq '^ +4 +0 +sample +1 +2 +0 +4000 +4000 plain$' out || fail "list row of entry 4: $(grep '^ *4 ' out)"
grep -Eq '^ +0 ' out && fail "list shows the empty entry 0 without --all"
expect 0 "$ORVKIT" list --all game
[ "$(grep -c . out)" = 8 ] || fail "list --all shows $(grep -c . out) lines, expected a header and 7 entries"
grep -Eq '^ +5 +0 +sample +0 +0 +0 +0 +0 plain$' out || fail "list --all row of the empty entry 5: $(grep '^ *5 ' out)"

expect 1 "$ORVKIT" check game
grep -q "3 entries checked, 0 bad" out || fail "check: $(cat out)"
grep -q "game part 16000 needs its palettes at index 20" err || fail "check does not say the game cannot start: $(cat err)"
expect 0 "$ORVKIT" check --catalogue-only game
grep -q "3 entries checked, 0 bad" out || fail "check: $(cat out)"

expect 0 "$ORVKIT" extract game 3 words.out
cmp -s words.out text.txt || fail "extract of a packed entry differs"
expect 1 "$ORVKIT" extract game 9 x.out
# A leading zero is decimal, 0x hexadecimal.
for index in 03 0x3; do
	expect 0 "$ORVKIT" extract game "$index" words2.out
	cmp -s words2.out text.txt || fail "extract of entry '$index' differs"
done

expect 0 "$ORVKIT" pack text.txt text.pk
expect 0 "$ORVKIT" unpack text.pk text.back
cmp -s text.back text.txt || fail "unpack of pack differs"
# The stream is the bytes the bank stores for the packed entry.
cmp -s text.pk <(head -c "$(stat -c %s text.pk)" game/bank01) || fail "pack output differs from the bank's bytes"
expect 1 "$ORVKIT" pack noise.bin noise.pk
grep -q "cannot pack" err || fail "pack of noise: $(cat err)"
[ -e noise.pk ] && fail "pack wrote a stream it refused"

# A damaged check word: unpack and check both report it.
cp text.pk bad.pk
size=$(stat -c %s bad.pk)
printf '\x55' | dd of=bad.pk bs=1 seek=$((size - 8)) conv=notrunc status=none
expect 1 "$ORVKIT" unpack bad.pk bad.out
grep -q "check word mismatch" err || fail "unpack of a damaged stream: $(cat err)"
dd if=bad.pk of=game/bank01 bs=1 conv=notrunc status=none
expect 1 "$ORVKIT" check game
grep -q "^entry 3: check word mismatch" err || fail "check does not name entry 3: $(cat err)"
grep -q "3 entries checked, 1 bad" out || fail "check summary: $(cat out)"

expect 1 "$ORVKIT" list missing-dir
expect 1 "$ORVKIT" build missing.txt out2

[ "$failures" = 0 ] && echo "all orvkit resource commands behave"
exit $((failures != 0))
