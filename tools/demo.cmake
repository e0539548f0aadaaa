# Writes a sample game into GAME_DIR, runs the analyzer there and shows the
# colour list. Run by the demo target:
#   cmake -DGENERATOR=... -DANALYZER=... -DGAME_DIR=... -P demo.cmake
foreach(var GENERATOR ANALYZER GAME_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "demo.cmake needs -D${var}=...")
  endif()
endforeach()

# A fresh directory each time, so that no list of an earlier run is shown.
file(REMOVE_RECURSE "${GAME_DIR}")
execute_process(COMMAND "${GENERATOR}" "${GAME_DIR}" 1 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_sample_game failed (${status})")
endif()

execute_process(COMMAND "${ANALYZER}" WORKING_DIRECTORY "${GAME_DIR}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wealthrank ended with status ${status}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${GAME_DIR}/QZVALUE.CLR")
# The list leaves its last colour on; give the terminal its default back.
string(ASCII 27 esc)
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${esc}[0m")
message(STATUS "Sample game and lists in ${GAME_DIR}")
