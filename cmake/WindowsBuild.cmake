# The Windows programs, cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake):
# the core, the terminal and the window on Win32 itself, without Qt. Wide
# calls throughout, and the C and C++ runtimes linked in, so that
# the programs need only what every Windows has.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
add_link_options(-static)

# What the zip and the installer put in the programs' folder, the one list:
# the programs by target, for the build to make them first, then every file;
# and the installer, for its test.
set(WINDOWS_SHIPPED_PROGRAMS pairvane pairvane_terminal)
set(WINDOWS_SHIPPED_FILES)
foreach(program IN LISTS WINDOWS_SHIPPED_PROGRAMS)
  list(APPEND WINDOWS_SHIPPED_FILES $<TARGET_FILE:${program}>)
endforeach()
list(APPEND WINDOWS_SHIPPED_FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE)
set(WINDOWS_INSTALLER ${PROJECT_BINARY_DIR}/Pairvane-${PROJECT_VERSION}-Setup.exe)

add_subdirectory(core)
add_subdirectory(cli)
add_subdirectory(ui)
add_subdirectory(win32)

if(BUILD_TESTING)
  add_subdirectory(tests/win32)
endif()
