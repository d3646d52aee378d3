# Cross-building the Windows executables with Debian's MinGW-w64 (posix thread model),
# and running the test suites under Wine.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake --build build-win -j2
#   ctest --test-dir build-win
#
# Everything is linked statically, so bin/*.exe need no DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TEXMINT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TEXMINT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TEXMINT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TEXMINT_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot only; programs (code generators)
# from the build machine. Packages are looked for in both, so header-only packages
# installed for the host can be found (their include folder is staged apart, see
# cmake/Dependencies.cmake).
set(CMAKE_FIND_ROOT_PATH /usr/${TEXMINT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 APIs; UTF-16 ("W") entry points by default.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine, in a prefix of their own inside the build folder,
# with Wine's debug channels silenced so that standard error is the program's own, and
# without the .NET and HTML engines (their installers would be offered on first start).
find_program(TEXMINT_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TEXMINT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml=
      ${TEXMINT_WINE})
endif()
