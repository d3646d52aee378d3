# Libraries shared by several parts of the tree. Parts with dependencies of their own
# (the engine's image codecs, the window's GTK and WebKitGTK) find them in their own folder.
find_package(Threads REQUIRED)
if(CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/CrossDependencies.cmake)
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  if(TEXMINT_BUILD_TESTS)
    find_package(GTest REQUIRED)
  endif()
endif()
if(TEXMINT_BUILD_TESTS)
  include(GoogleTest)
endif()
