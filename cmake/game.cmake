# The game ring and its editions, for every build of the game (the desktop
# build and the web build include this file): one library per edition,
# game_1_0 and game_1_01, over the platform library `platform`.
set(PELTRAVONIX_EDITIONS 1.0 1.01)
# The number each is compiled as, in the same order.
set(PELTRAVONIX_EDITION_NUMBERS 100 101)

function(add_game_libraries)
  get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR} DIRECTORY)
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/game/*.cpp ${root}/game/common/*.cpp ${root}/game/combat/*.cpp
    ${root}/game/screens/*.cpp ${root}/game/sounds/*.cpp ${root}/game/scores/*.cpp)
  # Only the pacing differs between the editions: everything else is compiled once.
  set(edition_sources ${root}/game/common/pacing.cpp)
  list(REMOVE_ITEM sources ${edition_sources})
  add_library(game_common OBJECT ${sources})
  target_link_libraries(game_common PUBLIC platform)
  foreach(edition number IN ZIP_LISTS PELTRAVONIX_EDITIONS PELTRAVONIX_EDITION_NUMBERS)
    string(REPLACE "." "_" id ${edition})
    add_library(game_${id} STATIC $<TARGET_OBJECTS:game_common> ${edition_sources})
    target_compile_definitions(game_${id} PRIVATE PELTRAVONIX_EDITION=${number}
                                                  PELTRAVONIX_EDITION_NAME="${edition}")
    target_link_libraries(game_${id} PUBLIC platform)
  endforeach()
endfunction()
