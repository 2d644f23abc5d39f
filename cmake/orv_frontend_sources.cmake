# SPDX-License-Identifier: MIT
# The frontend's sources, read by the native build (CMakeLists.txt) and the
# web build (web/CMakeLists.txt): what a player sees and does that is not the
# game, once for every platform. No SDL or emscripten header in them. Paths
# are relative to the top of the repository.
set(ORV_FRONTEND_SOURCES
  src/frontend/frontend.cpp
  src/frontend/frontend.h
  src/frontend/frontend_capture.cpp
  src/frontend/frontend_input.cpp
  src/frontend/frontend_replay.cpp
  src/frontend/indicators.cpp
  src/frontend/indicators.h
  src/frontend/inputscript.cpp
  src/frontend/inputscript.h
  src/frontend/keynames.cpp
  src/frontend/keynames.h
  src/frontend/keyspage.cpp
  src/frontend/keymap.cpp
  src/frontend/keymap.h
  src/frontend/menu.cpp
  src/frontend/menu.h
  src/frontend/menu_page.h
  src/frontend/menu_pages.cpp
  src/frontend/osd.cpp
  src/frontend/osd.h
  src/frontend/overlay.cpp
  src/frontend/overlay.h
  src/frontend/pagepixels.cpp
  src/frontend/pagepixels.h
  src/frontend/pagepixels_neon.cpp
  src/frontend/pagepixels_neon.h
  src/frontend/png_writer.h
  src/frontend/recorder.cpp
  src/frontend/recorder.h
  src/frontend/recordings.cpp
  src/frontend/recordings.h
  src/frontend/rewind.cpp
  src/frontend/rewind.h
  src/frontend/rewind_ring.cpp
  src/frontend/rewind_ring.h
  src/frontend/samebytes.cpp
  src/frontend/samebytes.h
  src/frontend/screenfit.cpp
  src/frontend/screenfit.h
  src/frontend/settings.cpp
  src/frontend/settings.h
  src/frontend/silent_sink.cpp
  src/frontend/silent_sink.h
  src/frontend/slotthumbs.cpp
  src/frontend/slotthumbs.h
  src/frontend/smallpng.cpp
  src/frontend/smallpng.h
  src/frontend/timerlist.cpp
  src/frontend/timerlist.h
)

# What reads and writes PNG files over libpng (page PNGs: frames,
# screenshots; the slots' pictures), which the native build links and the
# browser does not have.
set(ORV_FRONTEND_PNG_SOURCES
  src/frontend/png_writer.cpp
  src/frontend/slotthumbs_png.cpp
)
# Where there is no libpng (the browser): the slot pictures over zlib alone.
set(ORV_FRONTEND_NO_PNG_SOURCES
  src/frontend/slotthumbs_zlib.cpp
)
