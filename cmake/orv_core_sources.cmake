# The engine's sources, read by the native build (CMakeLists.txt) and the web
# build (web/CMakeLists.txt), so that both compile the same units. Paths are
# relative to the top of the repository. scripts/check-includes reads the
# orv_core list: keep it one name a line.

# orv_core: the engine, Serializer and File. No SDL, libpng or POSIX header.
set(ORV_CORE_SOURCES
  src/bank.cpp
  src/bank.h
  src/file.cpp
  src/file.h
  src/font.cpp
  src/font.h
  src/game.cpp
  src/game.h
  src/game_slots.cpp
  src/instruction_set.h
  src/intern.h
  src/lineerror.h
  src/logic.cpp
  src/logic.h
  src/logic_sound.cpp
  src/memlist.h
  src/mixer.cpp
  src/mixer.h
  src/numbers.h
  src/pagepixels.h
  src/raster.cpp
  src/raster.h
  src/resource.cpp
  src/resource.h
  src/savestate.cpp
  src/serializer.cpp
  src/serializer.h
  src/sfxplayer.cpp
  src/sfxplayer.h
  src/statecheck.cpp
  src/statecheck.h
  src/statelayout.h
  src/systemstub.h
  src/texts.cpp
  src/texts.h
  src/util.cpp
  src/util.h
  src/video.cpp
  src/video.h
  src/zapplication.h
)

# orv_file_posix: the operating system side of File (POSIX descriptors).
set(ORV_FILE_OS_SOURCES
  src/file_os.h
  src/file_posix.cpp
)
