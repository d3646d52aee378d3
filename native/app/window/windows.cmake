# "Quillmoor Texmint.exe": the window on Windows (WebView2 in a Win32 window), included by
# CMakeLists.txt beside this file after the shared libraries.

# The Win32 and WebView2 backend, apart from the entry point so the Windows test suites
# can link it.
add_library(texmint_window_win STATIC
  win_dialogs.cpp
  win_drops.cpp
  win_loader.cpp
  win_options.cpp
  win_schemes.cpp
  win_shell.cpp
  win_webview.cpp
  win_window.cpp
)
target_link_libraries(texmint_window_win PUBLIC
  texmint_window_core ole32 oleaut32 uuid shlwapi shell32 comdlg32 user32 gdi32 advapi32)

# The icon group: the seven PNG images in one .ico, made at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TEXMINT_ICO_FILE ${TEXMINT_GENERATED}/quillmoor-texmint.ico)
add_custom_command(
  OUTPUT ${TEXMINT_ICO_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TEXMINT_GENERATED}
  COMMAND Python3::Interpreter ${TEXMINT_ICON_DIR}/make_ico.py ${TEXMINT_ICO_FILE} ${TEXMINT_ICON_FILES}
  DEPENDS ${TEXMINT_ICON_DIR}/make_ico.py ${TEXMINT_ICON_FILES}
  COMMENT "Packing the application icon for Windows"
  VERBATIM)
set(TEXMINT_MANIFEST_FILE ${CMAKE_CURRENT_SOURCE_DIR}/quillmoor-texmint.manifest)
configure_file(win_resources.rc.in ${TEXMINT_GENERATED}/win_resources.rc @ONLY)
set_source_files_properties(${TEXMINT_GENERATED}/win_resources.rc PROPERTIES
  OBJECT_DEPENDS "${TEXMINT_ICO_FILE};${TEXMINT_MANIFEST_FILE}")

add_executable(quillmoor-texmint win_main.cpp ${TEXMINT_GENERATED}/win_resources.rc)
# The name users see, which the "DDS engine missing" message names too. A console program
# (main, not WinMain) with the 1 MiB main-thread stack Windows programs have by default.
set_target_properties(quillmoor-texmint PROPERTIES OUTPUT_NAME "Quillmoor Texmint")
target_link_libraries(quillmoor-texmint PRIVATE
  texmint_window_win texmint_window_core texmint_window_assets)
target_link_options(quillmoor-texmint PRIVATE -Wl,--stack,1048576)
install(TARGETS quillmoor-texmint RUNTIME DESTINATION ${TEXMINT_INSTALL_PROGRAM_DIR})
