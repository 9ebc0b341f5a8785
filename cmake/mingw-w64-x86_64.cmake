# Cross build for 64-bit Windows with mingw-w64 (posix threads); programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KLV_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${KLV_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KLV_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${KLV_TRIPLE}-windres)
set(CMAKE_AR           /usr/bin/${KLV_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${KLV_TRIPLE}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${KLV_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# ctest and custom commands run Windows programs through Wine with the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
