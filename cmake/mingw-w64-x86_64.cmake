# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers
# (packages g++-mingw-w64-x86-64-posix and binutils-mingw-w64-x86-64):
#   cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake
# The compilers' posix flavour, whose C++ threads stand on winpthreads.
# Everything of the compiler's run time (libgcc, libstdc++, winpthreads,
# libssp) is linked in statically, so a program needs no DLL but Windows'
# own and the ones it ships (SDL2.dll).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELTRAVONIX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELTRAVONIX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELTRAVONIX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PELTRAVONIX_MINGW}-windres)

# Headers, libraries and packages only from the target's tree (or where a
# package's folder is named, SDL2_DIR), programs from the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${PELTRAVONIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static makes the compiler's own libraries, named last on its link line,
# the static ones; libraries named by full path (SDL2's import library) are
# still linked as they are.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
