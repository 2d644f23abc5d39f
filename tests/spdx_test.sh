#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/add-spdx and scripts/check-spdx on a small repository of their own:
# check-spdx lists each source file and script without the licence line and
# fails; add-spdx gives each the line in its kind's comment, after a #! or
# <!doctype> line, keeps the file's mode, leaves data, documents and files
# that have the line alone, and a second run changes nothing; check-spdx
# then passes.
# Usage: spdx_test.sh ORV ORVKIT BUILD_DIR
set -u
SRC=$(dirname "$(realpath "$0")")/..
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

mkdir -p repo/scripts repo/src repo/web repo/demo
cd repo || exit 1
git init -q .
cp "$SRC/scripts/add-spdx" "$SRC/scripts/check-spdx" scripts/
printf '#!/usr/bin/env bash\necho hi\n' >scripts/tool
printf '#!/usr/bin/env python3\nprint(1)\n' >scripts/draw.py
printf 'echo sourced\n' >scripts/lib.sh
printf '#include <cstdio>\nint main() {}\n' >src/main.cpp
printf '#pragma once\n' >src/a.h
printf '<!doctype html>\n<html></html>\n' >web/page.html
printf 'let x = 1;\n' >web/page.js
printf 'project(x)\n' >CMakeLists.txt
printf 'set(A 1)\n' >src/list.cmake
printf '# SPDX-License-Identifier: MIT\nset(B 2)\n' >src/done.cmake
printf 'tempo 7050\n' >demo/song.mod
printf '# A document\n' >README.md
printf 'no shebang\n' >scripts/notes
printf 'untracked\n' >src/untracked.cpp
chmod +x scripts/tool scripts/draw.py
git add scripts src/main.cpp src/a.h src/list.cmake src/done.cmake web CMakeLists.txt demo README.md
cp -r . ../before

scripts/check-spdx >list.txt 2>err.txt
check "check-spdx fails while files lack the line" test $? -eq 1
sort list.txt >listed.txt
printf '%s\n' CMakeLists.txt scripts/draw.py scripts/lib.sh scripts/tool src/a.h src/list.cmake src/main.cpp \
	web/page.html web/page.js | sort >wanted.txt
check "check-spdx lists exactly the source files without the line ($(tr '\n' ' ' <listed.txt))" \
	cmp -s listed.txt wanted.txt
rm list.txt listed.txt wanted.txt err.txt

scripts/add-spdx >/dev/null
check "add-spdx exits 0" test $? -eq 0
# FILE and its wanted first lines.
while IFS='|' read -r file lines; do
	want=$(printf '%b' "$lines")
	check "$file starts with $lines" test "$(head -n "$(wc -l <<<"$want")" "$file")" = "$want"
done <<'TABLE'
scripts/tool|#!/usr/bin/env bash\n# SPDX-License-Identifier: MIT\necho hi
scripts/draw.py|#!/usr/bin/env python3\n# SPDX-License-Identifier: MIT\nprint(1)
scripts/lib.sh|# SPDX-License-Identifier: MIT\necho sourced
src/main.cpp|// SPDX-License-Identifier: MIT\n#include <cstdio>
src/a.h|// SPDX-License-Identifier: MIT\n#pragma once
web/page.html|<!doctype html>\n<!-- SPDX-License-Identifier: MIT -->\n<html></html>
web/page.js|// SPDX-License-Identifier: MIT\nlet x = 1;
CMakeLists.txt|# SPDX-License-Identifier: MIT\nproject(x)
src/list.cmake|# SPDX-License-Identifier: MIT\nset(A 1)
TABLE
for f in src/done.cmake demo/song.mod README.md scripts/notes src/untracked.cpp; do
	check "add-spdx leaves $f alone" cmp -s "$f" "../before/$f"
done
check "a script stays executable" test -x scripts/tool
check "the Python script stays executable" test -x scripts/draw.py
check "check-spdx passes after add-spdx" scripts/check-spdx
cp -r . ../after
scripts/add-spdx >again.txt
check "a second add-spdx says nothing" test ! -s again.txt
rm again.txt
check "a second add-spdx changes nothing" diff -r -x .git . ../after
finish_checks
