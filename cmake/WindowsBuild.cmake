# The Windows programs, cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake):
# the core, the terminal and the window on Win32 itself, without Qt. Wide
# calls throughout, and the C and C++ runtimes linked in, so that
# the programs need only what every Windows has.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
add_link_options(-static)

add_subdirectory(core)
add_subdirectory(cli)
add_subdirectory(ui/win32)
add_subdirectory(win32)

if(BUILD_TESTING)
  add_subdirectory(tests/win32)
endif()
