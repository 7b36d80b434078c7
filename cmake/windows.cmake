# The games for Windows, cross-built with MinGW-w64 from the same sources in
# a build tree of their own (windows/, a release build) whose zip is
# windows/dist/windows/peltravonix-VERSION-windows-x64.zip. The tools that the
# build runs (the font generator, the icon drawer) are this native build's:
# the cross build imports them from build-tools.cmake, so they run on the
# build machine and never under Wine. SDL2 for Windows comes from
# scripts/windows-sdl2.sh, which builds it once into a cache.
include(ExternalProject)

set(PELTRAVONIX_SDL2_WINDOWS "" CACHE PATH "SDL2 built for Windows: the folder scripts/windows-sdl2.sh prints")
set(sdl2_config ${PELTRAVONIX_SDL2_WINDOWS}/lib/cmake/SDL2)
if(NOT EXISTS ${sdl2_config}/SDL2Config.cmake)
  message(FATAL_ERROR "PELTRAVONIX_WINDOWS needs SDL2 built for Windows: run scripts/windows-sdl2.sh and set "
                      "PELTRAVONIX_SDL2_WINDOWS to the folder it prints (scripts/windows.sh does it all).")
endif()

export(TARGETS fontgen peltravonix-icon FILE ${PROJECT_BINARY_DIR}/build-tools.cmake)
set(PELTRAVONIX_WINDOWS_BUILD ${PROJECT_BINARY_DIR}/windows CACHE INTERNAL "")
ExternalProject_Add(windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PELTRAVONIX_WINDOWS_BUILD}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DPELTRAVONIX_REPLAY=OFF -DPELTRAVONIX_TESTS=OFF -DPELTRAVONIX_BENCH=OFF
    -DPELTRAVONIX_BUILD_TOOLS=${PROJECT_BINARY_DIR}/build-tools.cmake
    -DSDL2_DIR=${sdl2_config}
    -DPELTRAVONIX_WERROR=${PELTRAVONIX_WERROR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS fontgen peltravonix-icon)
