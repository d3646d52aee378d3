# Shared libraries of the tree for a cross build (the Windows executables built on
# Linux, see cmake/mingw-w64.cmake). Packages installed for the build machine cannot
# be used as they are: their libraries are the host's, and their include folder
# (/usr/include) would hide the target's C library headers.

# Header-only packages of the build machine, staged in a folder of their own so the
# target compiler sees these headers and nothing else of /usr/include.
set(TEXMINT_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TEXMINT_HOST_HEADERS})
foreach(package nlohmann stb)
  if(EXISTS /usr/include/${package} AND NOT EXISTS ${TEXMINT_HOST_HEADERS}/${package})
    file(CREATE_LINK /usr/include/${package} ${TEXMINT_HOST_HEADERS}/${package} SYMBOLIC)
  endif()
endforeach()

if(NOT EXISTS ${TEXMINT_HOST_HEADERS}/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE
                           ${TEXMINT_HOST_HEADERS})

# The engine's stb codecs (stb_image.h and stb_image_write.h, included by name).
if(NOT TEXMINT_STB_INCLUDE_DIR AND EXISTS ${TEXMINT_HOST_HEADERS}/stb/stb_image.h)
  set(TEXMINT_STB_INCLUDE_DIR ${TEXMINT_HOST_HEADERS}/stb CACHE PATH "stb headers" FORCE)
endif()

# zlib (the pixel check inflates PNG data) from Debian's MinGW package, the static library:
# the executables must not need zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# GoogleTest built from Debian's sources with the target compiler. The suites run
# through CMAKE_CROSSCOMPILING_EMULATOR (Wine); listing their tests happens when
# ctest runs rather than after each link, so a build needs no Wine.
if(TEXMINT_BUILD_TESTS)
  set(TEXMINT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  if(NOT EXISTS ${TEXMINT_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${TEXMINT_GTEST_SOURCE}: install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${TEXMINT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

# The test areas (folders under tests/) built for Windows and run under Wine; an area
# leaves out by itself what cannot run there. The platform and intake suites lean on
# POSIX calls throughout and have Windows counterparts in tests/windows.
set(TEXMINT_CROSS_TEST_AREAS windows budget ytd engine_bc commands cli convert preview engine)
