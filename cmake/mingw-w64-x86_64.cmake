# 64-bit Windows, cross-built with Debian's mingw-w64 (the posix-threads
# variant: the win32 one has no std::thread). Programs are linked statically,
# so that they need only the system's own DLLs, and run under Wine wherever
# the build runs them: test discovery, ctest and try_run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine keeps its own Windows installation (the prefix) inside the build
# folder, and says nothing of what it does not implement. Its debugger is
# off: a program that crashes then ends at once with a status other than 0,
# which fails its test, rather than a debugger attaching to it and writing
# its dump into the program's output.
find_program(PCHDUPES_WINE wine)
if(PCHDUPES_WINE)
  set(PCHDUPES_WINE_ENVIRONMENT WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix ${PCHDUPES_WINE_ENVIRONMENT}
                                    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
