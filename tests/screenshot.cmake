# The README's picture, which the desktop's description of the game shows as
# its screenshot, is what the replay tool makes with the README's command.
#   cmake -DREPLAY=... -DEXPECTED=... -DDIR=... -P screenshot.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
# The command plays on to the round's end and leaves the program there, so
# that it ends as a player's game does (exit code 0).
execute_process(
  COMMAND ${REPLAY} --seed 2 --keys
          "xsa<up><up><up><up><up><up><up><up><up><up><pgup><shot:battlefield><space>x<space>xw" --shots ${DIR}
  OUTPUT_QUIET RESULT_VARIABLE ended)
if(NOT ended EQUAL 0)
  message(FATAL_ERROR "the README's command ended with ${ended}, not 0")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/battlefield.png ${EXPECTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is not what the replay tool makes now; make it again with the README's command")
endif()
