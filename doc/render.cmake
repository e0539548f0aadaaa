# Runs a renderer (the arguments after "--") and writes its standard output
# to OUTPUT; fails when the renderer reports anything.
#   cmake -DOUTPUT=file -P render.cmake -- command args...
set(command)
set(take OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(take)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(take ON)
  endif()
endforeach()
execute_process(COMMAND ${command} OUTPUT_FILE ${OUTPUT}
                ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR errors)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${command}: ${status}\n${errors}")
endif()
