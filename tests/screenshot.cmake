# The README's picture, which the desktop's description of the game shows as
# its screenshot, is what the replay tool makes with the README's command.
#   cmake -DREPLAY=... -DEXPECTED=... -DDIR=... -P screenshot.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(
  COMMAND ${REPLAY} --seed 2 --keys "xsa<up><up><up><up><up><up><up><up><up><up><pgup><shot:battlefield>"
          --shots ${DIR}
  OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/battlefield.png ${EXPECTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is not what the replay tool makes now; make it again with the README's command")
endif()
