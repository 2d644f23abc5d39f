#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# orvkit build writes the game's name beside it (name.txt), and orvkit
# export-web puts a game beside the engine's page files: the page under the
# game's name, game.json, only the files a game uses, and the same as a zip.
# The page files here are stand-ins (the web test plays the real ones).
# Usage: orvkit_export_web_test.sh ORV ORVKIT BUILD_DIR
set -u
ORVKIT=$(realpath "$2")
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

"$ORVKIT" new mygame >new.txt 2>&1
"$ORVKIT" build mygame/manifest.txt out >build.txt 2>&1
check "a manifest without a name line names the game after its folder" test "$(cat out/name.txt)" = mygame
printf 'name Lamps & <Moons>  # the title\n' >>mygame/manifest.txt
"$ORVKIT" build mygame/manifest.txt out >build.txt 2>&1
check "the manifest's name line names the game ($(cat out/name.txt))" test "$(cat out/name.txt)" = 'Lamps & <Moons>'
check "and the game still checks" grep -qE '^3 entries checked, 0 bad$' <("$ORVKIT" check out)

mkdir page
printf '<title>Orv</title>\n<h1 id="heading">Orv</h1>\n' >page/orv.html
for f in orv-page.js orv.js orv.wasm; do echo "$f" >"page/$f"; done
echo notes >out/notes.doc
"$ORVKIT" export-web out site --page page --zip site.zip >export.txt 2>&1
rc=$?
check "export-web exits 0 (got $rc: $(cat export.txt))" test "$rc" -eq 0
check "the page has the game's name as title and heading" \
	grep -qF '<title>Lamps &amp; &lt;Moons&gt;</title>' site/orv.html
check "and as heading" grep -qF '<h1 id="heading">Lamps &amp; &lt;Moons&gt;</h1>' site/index.html
check "the engine's files are copied" cmp -s page/orv.wasm site/orv.wasm
check "game/ holds the files a game uses, and only those" \
	test "$(cd site/game && echo *)" = "bank01 memlist.bin name.txt texts.txt"
check "game.json names the game, its key and its files" grep -qF '"slug": "Lamps_Moons_"' site/game.json
check "game.json lists its files" grep -qF '"files": ["bank01", "memlist.bin", "name.txt", "texts.txt"]' site/game.json
if command -v python3 >/dev/null; then
	listing=$(python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
print(" ".join(sorted(z.namelist())))' site.zip)
	check "the zip holds the same files ($listing)" test "$listing" = \
		"game.json game/bank01 game/memlist.bin game/name.txt game/texts.txt index.html orv-page.js orv.html orv.js orv.wasm"
	check "its files are the folder's" test "$(python3 -c 'import sys, zipfile
print(zipfile.ZipFile(sys.argv[1]).read("game/memlist.bin") == open("site/game/memlist.bin", "rb").read())' site.zip)" = True
fi
"$ORVKIT" export-web out site2 --page page --name 'Other' >/dev/null 2>&1
check "--name gives another name" test "$(cat site2/game/name.txt)" = Other

"$ORVKIT" export-web mygame site3 --page page >nogame.txt 2>&1
check "a folder without memlist.bin is refused (1)" test $? -eq 1
check "and says so" grep -q "has no memlist.bin" nogame.txt
rm page/orv.js
"$ORVKIT" export-web out site4 --page page >nopage.txt 2>&1
check "page files missing are refused (1)" test $? -eq 1
check "and named" grep -q "lacks the page files" nopage.txt
"$ORVKIT" export-web out site5 --bogus >bogus.txt 2>&1
check "an unknown option is bad usage (2) and named" sh -c "test $? -eq 2 && grep -q \"unknown option '--bogus'\" bogus.txt"
"$ORVKIT" export-web --help >help.txt 2>&1
check "--help prints the usage" grep -q '^Usage: orvkit export-web GAME OUTDIR' help.txt
finish_checks
