# Writes the README of the Windows .zip, README.txt: the text of
# windows-readme.txt.in with its @...@ names filled in, its lines ended with
# CR LF, as every Windows editor shows them. What it shares with README.md,
# the table of exit statuses, is taken from README.md as it is, so the two
# cannot tell different stories:
#   cmake -DTEMPLATE=windows-readme.txt.in -DREADME=README.md
#         -DOUTPUT=README.txt -DWEALTH_VERSION=1.2c -DWEALTH_ZIP=name
#         -DWEALTH_WIDTH=64-bit -P windows_readme.cmake
# The template's lines that start with "#" are notes for its editors and
# are left out.

# The longest line, to fit a console's or Notepad's window; a command to
# type, indented by four spaces, is never broken and may be longer.
set(width 72)
set(command_width 100)

# The lines of a file, each element one line. The characters that mean
# something in a CMake list, ";", "\\", "[" and "]", are held meanwhile as
# the control characters 31, 30, 29 and 28, which no text here holds.
string(ASCII 31 held_semicolon)
string(ASCII 30 held_backslash)
string(ASCII 29 held_open)
string(ASCII 28 held_close)
function(read_lines path out)
  file(READ ${path} text)
  if(text MATCHES "[\r${held_semicolon}${held_backslash}${held_open}${held_close}]")
    message(FATAL_ERROR "${path}: a control character or CR")
  endif()
  string(REPLACE ";" "${held_semicolon}" text "${text}")
  string(REPLACE "\\" "${held_backslash}" text "${text}")
  string(REPLACE "[" "${held_open}" text "${text}")
  string(REPLACE "]" "${held_close}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The README's status table, as text: each status, padded, then its meaning
# wrapped into the lines under it. Markdown's code marks go. Only the
# statuses a program itself gives are taken (numbers: "2, 3, 4, 5"); the
# 128 + n of a signal's end is the POSIX shell's, and the template says
# what ends a Windows program from outside.
read_lines(${README} readme)
set(rows)
set(inside OFF)
foreach(line IN LISTS readme)
  if(line STREQUAL "| status | meaning |")
    set(inside ON)
  elseif(inside AND line MATCHES "^\\|")
    if(line MATCHES "^\\| ([0-9]+(, [0-9]+)*) \\| (.*) \\|$")
      list(APPEND rows "${CMAKE_MATCH_1}\t${CMAKE_MATCH_3}")
    endif()
  elseif(inside)
    break()
  endif()
endforeach()
if(NOT rows)
  message(FATAL_ERROR "${README}: no table \"| status | meaning |\"")
endif()
set(key 0)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "\t.*" "" status "${row}")
  string(LENGTH "${status}" n)
  if(n GREATER key)
    set(key ${n})
  endif()
endforeach()
math(EXPR indent "${key} + 4")  # two spaces before the status, two after
string(REPEAT " " ${indent} blank)
set(table)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "\t.*" "" status "${row}")
  string(REGEX REPLACE "^[^\t]*\t" "" meaning "${row}")
  string(REPLACE "`" "" meaning "${meaning}")
  string(LENGTH "${status}" n)
  math(EXPR pad "${indent} - 2 - ${n}")
  string(REPEAT " " ${pad} padding)
  set(current "  ${status}${padding}")
  set(used ${indent})
  set(first ON)
  string(REPLACE " " ";" words "${meaning}")
  foreach(word IN LISTS words)
    string(LENGTH "${word}" n)
    math(EXPR after "${used} + ${n} + 1")
    if(first)
      string(APPEND current "${word}")
      math(EXPR used "${used} + ${n}")
      set(first OFF)
    elseif(after GREATER width)
      list(APPEND table "${current}")
      set(current "${blank}${word}")
      math(EXPR used "${indent} + ${n}")
    else()
      string(APPEND current " ${word}")
      set(used ${after})
    endif()
  endforeach()
  list(APPEND table "${current}")
endforeach()
string(REPLACE ";" "\r\n" WEALTH_STATUSES "${table}")

read_lines(${TEMPLATE} template)
set(out)
foreach(line IN LISTS template)
  if(line MATCHES "^#")
    continue()
  endif()
  string(CONFIGURE "${line}" line @ONLY)
  list(APPEND out "${line}")
endforeach()
string(REPLACE ";" "\r\n" text "${out}")
string(APPEND text "\r\n")
string(REPLACE "${held_semicolon}" ";" text "${text}")
string(REPLACE "${held_backslash}" "\\" text "${text}")
string(REPLACE "${held_open}" "[" text "${text}")
string(REPLACE "${held_close}" "]" text "${text}")

# Plain ASCII in lines that fit the window: an editor of any code page
# shows the same text.
string(REPLACE "\r\n" "\n" check "${text}")
string(REPLACE ";" "," check "${check}")
string(REPLACE "\n" ";" check "${check}")
foreach(line IN LISTS check)
  string(LENGTH "${line}" n)
  set(limit ${width})
  if(line MATCHES "^    [^ ]")
    set(limit ${command_width})
  endif()
  if(n GREATER limit)
    message(FATAL_ERROR "${TEMPLATE}: a line of ${n} characters (at most ${limit}): ${line}")
  endif()
  if(NOT line MATCHES "^[ -~]*$")
    message(FATAL_ERROR "${TEMPLATE}: a character that is not plain ASCII: ${line}")
  endif()
endforeach()
if(text MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "${TEMPLATE}: ${CMAKE_MATCH_0} is not filled in")
endif()

file(WRITE ${OUTPUT} "${text}")
