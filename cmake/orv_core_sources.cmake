# SPDX-License-Identifier: MIT
# The engine's sources, read by the native build (CMakeLists.txt) and the web
# build (web/CMakeLists.txt), so that both compile the same units. Paths are
# relative to the top of the repository. scripts/check-includes reads the
# orv_core list: keep it one name a line.

# orv_core: the engine, Serializer and File. No SDL, libpng or POSIX header.
set(ORV_CORE_SOURCES
  src/core/file/file.cpp
  src/core/file/file.h
  src/core/game.cpp
  src/core/game.h
  src/core/intern.h
  src/core/lineerror.h
  src/core/numbers.h
  src/core/resources/bank.cpp
  src/core/resources/bank.h
  src/core/resources/memlist.h
  src/core/resources/resource.cpp
  src/core/resources/resource.h
  src/core/sound/mixer.cpp
  src/core/sound/mixer.h
  src/core/sound/mixer_neon.cpp
  src/core/sound/mixer_neon.h
  src/core/sound/sfxplayer.cpp
  src/core/sound/sfxplayer.h
  src/core/state/game_slots.cpp
  src/core/state/savestate.cpp
  src/core/state/serializer.cpp
  src/core/state/snapshot.cpp
  src/core/state/serializer.h
  src/core/state/statecheck.cpp
  src/core/state/statecheck.h
  src/core/state/statelayout.h
  src/core/systemstub.h
  src/core/util.cpp
  src/core/util.h
  src/core/video/font.cpp
  src/core/video/font.h
  src/core/video/raster.cpp
  src/core/video/raster.h
  src/core/video/texts.cpp
  src/core/video/texts.h
  src/core/video/video.cpp
  src/core/video/video.h
  src/core/vm/instruction_set.h
  src/core/vm/logic.cpp
  src/core/vm/logic.h
  src/core/vm/logic_input.cpp
  src/core/vm/logic_internal.h
  src/core/vm/logic_ops.cpp
  src/core/vm/logic_sound.cpp
  src/core/zapplication.h
)

# Headers are included by their names alone: these folders are on the include
# path of the engine and of everything that links it.
set(ORV_CORE_INCLUDE_DIRS
  src/core
  src/core/file
  src/core/resources
  src/core/sound
  src/core/state
  src/core/video
  src/core/vm
)

# orv_file_posix: the operating system side of File (POSIX descriptors).
set(ORV_FILE_OS_SOURCES
  src/core/file/cpu_os.h
  src/core/file/cpu_posix.cpp
  src/core/file/file_os.h
  src/core/file/file_posix.cpp
)

# The engine's public headers: the only ones the platforms, the frontend and
# the toolkit may include (scripts/check-includes checks it; tests may use
# any). Keep it one name a line.
set(ORV_CORE_PUBLIC_HEADERS
  src/core/file/file.h
  src/core/game.h
  src/core/intern.h
  src/core/lineerror.h
  src/core/numbers.h
  src/core/resources/bank.h
  src/core/resources/memlist.h
  src/core/resources/resource.h
  src/core/sound/mixer.h
  src/core/sound/sfxplayer.h
  src/core/systemstub.h
  src/core/util.h
  src/core/video/font.h
  src/core/video/texts.h
  src/core/video/video.h
  src/core/vm/instruction_set.h
  src/core/zapplication.h
)
