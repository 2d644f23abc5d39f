# SPDX-License-Identifier: MIT
# Joins the page's parts (PARTS, in order) into one script OUT, orv-page.js:
# the parts share one function scope in strict mode, so each part uses the
# names of the parts before it and nothing reaches the page's global scope.
# Run by web/CMakeLists.txt: cmake -DOUT=... -DPARTS=a.js;b.js -P join.cmake
set(text "// SPDX-License-Identifier: MIT\n// The page's script, joined from web/page/ by the web build.\n(() => {\n'use strict';\n")
foreach(part IN LISTS PARTS)
  file(READ "${part}" body)
  get_filename_component(name "${part}" NAME)
  string(APPEND text "\n// ==== ${name}\n${body}")
endforeach()
string(APPEND text "})();\n")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
