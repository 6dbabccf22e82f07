# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
# The posix thread model is used: GoogleTest needs std::thread and std::mutex,
# which the win32 model of this compiler does not provide.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NAMEQUILT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NAMEQUILT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NAMEQUILT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NAMEQUILT_MINGW_PREFIX}-windres)

# Libraries and headers come from the MinGW tree only, never from the
# Linux system's /usr/include; programs (cmake, python) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${NAMEQUILT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run the Windows executables under Wine.
find_program(NAMEQUILT_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(NAMEQUILT_WINE NAMES wine64 wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NAMEQUILT_WINE})
