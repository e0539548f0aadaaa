# Writes a sample game that looks like a game some weeks old into GAME_DIR,
# runs the analyzer there and shows the colour list as a terminal shows it.
# Run by the demo target:
#   cmake -DGENERATOR=... -DANALYZER=... -DGAME_DIR=... -P demo.cmake
foreach(var GENERATOR ANALYZER GAME_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "demo.cmake needs -D${var}=...")
  endif()
endforeach()

# A fresh directory each time, so that no list of an earlier run is shown.
file(REMOVE_RECURSE "${GAME_DIR}")
execute_process(COMMAND "${GENERATOR}" "${GAME_DIR}" 1 --profile realistic
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_sample_game failed (${status})")
endif()

execute_process(COMMAND "${ANALYZER}" WORKING_DIRECTORY "${GAME_DIR}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wealthrank ended with status ${status}")
endif()

# The colour list's bytes as they are, so the terminal draws its colours.
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "")
execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${GAME_DIR}/QZVALUE.CLR")
# The list leaves its last colour on; give the terminal its default back.
string(ASCII 27 esc)
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${esc}[0m")
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo
  "The game:        ${GAME_DIR}
The colour list: ${GAME_DIR}/QZVALUE.CLR  (cat it on a terminal)
The plain list:  ${GAME_DIR}/QZVALUE.BW")
