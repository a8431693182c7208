# The Windows program, cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake):
# the core and the terminal; no Qt, no window, no desktop files yet. Wide
# calls throughout, and the C and C++ runtimes linked in, so that
# pairvane.exe needs only what every Windows has.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
add_link_options(-static)

# What the zip and the installer put in the program's folder, the one list,
# and the installer, for its test.
set(WINDOWS_SHIPPED_FILES $<TARGET_FILE:pairvane> ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE)
set(WINDOWS_INSTALLER ${PROJECT_BINARY_DIR}/Pairvane-${PROJECT_VERSION}-Setup.exe)

add_subdirectory(core)
add_subdirectory(cli)
add_subdirectory(win32)

if(BUILD_TESTING)
  add_subdirectory(tests/win32)
endif()
