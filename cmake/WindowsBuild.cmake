# The Windows programs, cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake):
# the core, the terminal and the window on Win32 itself, without Qt. Wide
# calls throughout, and the C and C++ runtimes linked in, so that
# the programs need only what every Windows has.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
add_link_options(-static)

# What the zip and the installer put in the programs' folder, the one list:
# the programs by target, for the build to make them first, then every file;
# and the installer and the zip, for their tests.
set(WINDOWS_SHIPPED_PROGRAMS pairvane pairvane_terminal)
set(WINDOWS_SHIPPED_FILES)
foreach(program IN LISTS WINDOWS_SHIPPED_PROGRAMS)
  list(APPEND WINDOWS_SHIPPED_FILES $<TARGET_FILE:${program}>)
endforeach()
# The Windows README and the licence, with Windows' names and line ends (package/win32).
list(APPEND WINDOWS_SHIPPED_FILES ${PROJECT_BINARY_DIR}/package/win32/README.txt ${PROJECT_BINARY_DIR}/package/win32/LICENSE.txt)
set(WINDOWS_INSTALLER ${PROJECT_BINARY_DIR}/Pairvane-${PROJECT_VERSION}-Setup.exe)
set(PORTABLE_ZIP ${PROJECT_BINARY_DIR}/pairvane-${PROJECT_VERSION}-windows-x64.zip)

add_subdirectory(core)
add_subdirectory(cli)
add_subdirectory(ui)

# Two programs from one source: pairvane.exe, which Explorer and the Start menu
# start, is a window program and opens no console; pairvane.com is the same
# program for consoles, which cmd and PowerShell find first for `pairvane`.
# Both convert from a command line with Windows' arguments and wildcards;
# their icon, version and manifest come from package/win32.
add_executable(pairvane WIN32 main.cpp)
add_executable(pairvane_terminal main.cpp)
set_target_properties(pairvane_terminal PROPERTIES OUTPUT_NAME pairvane SUFFIX .com)
foreach(program IN LISTS WINDOWS_SHIPPED_PROGRAMS)
  target_link_libraries(${program} PRIVATE pairvane_cli)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endforeach()
add_subdirectory(package/win32)

if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
