# CPack reads this file (CPACK_PROJECT_CONFIG_FILE) when it packs, before
# it writes an archive: every time in the packages then comes from one date,
# so that two builds of one commit give the same bytes wherever and whenever
# they are made. CPack takes the ar, tar and zip entry times and the gzip
# headers' from SOURCE_DATE_EPOCH; when the environment gives none, this
# file sets it, here and now, so that it is never a stale configure's:
#   - in a git checkout, the time of the commit checked out;
#   - elsewhere (a tree exported from git, an unpacked source archive), the
#     date of the latest entry of doc/changelog.in, which the tree holds.
# The strip of the Windows programs, which CPack runs after this file,
# writes it into their PE headers too (the linker writes no time there:
# the top-level CMakeLists.txt); the pages, the README and the changelog are
# compressed without a time (doc/CMakeLists.txt).

# A zip entry's date is a wall-clock time, written in the local time zone:
# written in UTC, it is the same wherever the package is made.
set(ENV{TZ} UTC)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()

# The commit's time, where the source tree is a checkout of its own (not a
# folder inside some other repository's work tree).
execute_process(
  COMMAND git rev-parse --show-toplevel
  WORKING_DIRECTORY "${CPACK_WEALTH_SOURCE_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE top
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(epoch "")
if(status EQUAL 0)
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${CPACK_WEALTH_SOURCE_DIR}" source)
  if(top STREQUAL source)
    execute_process(
      COMMAND git log -1 --format=%ct
      WORKING_DIRECTORY "${CPACK_WEALTH_SOURCE_DIR}"
      RESULT_VARIABLE status OUTPUT_VARIABLE epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
      set(epoch "")
    endif()
  endif()
endif()
set(origin "the time of the commit")

if(epoch STREQUAL "")
  # The changelog's trailer lines, newest first, as Debian writes them:
  #  -- Name <address>  Wed, 23 Dec 2026 12:00:00 +0000
  set(changelog "${CPACK_WEALTH_SOURCE_DIR}/doc/changelog.in")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  file(STRINGS "${changelog}" trailers REGEX "^ -- ")
  list(GET trailers 0 trailer)
  if(NOT trailer MATCHES
     ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${changelog}: no date in \"${trailer}\"")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(month_name ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_3})
  set(hour ${CMAKE_MATCH_4})
  set(minute ${CMAKE_MATCH_5})
  set(second ${CMAKE_MATCH_6})
  set(sign ${CMAKE_MATCH_7})
  set(zone_hours ${CMAKE_MATCH_8})
  set(zone_minutes ${CMAKE_MATCH_9})
  # Leading zeros dropped: math(EXPR) would read "08" as octal.
  foreach(name day hour minute second zone_hours zone_minutes)
    string(REGEX REPLACE "^0+([0-9])" "\\1" ${name} "${${name}}")
  endforeach()
  list(FIND months ${month_name} month)
  if(month LESS 0)
    message(FATAL_ERROR "${changelog}: no month \"${month_name}\"")
  endif()
  # Days since 1970-01-01 of a date of the Gregorian calendar: the year
  # taken to start in March, so that the leap day is the last of a year.
  math(EXPR month "${month} + 1")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  # The time of day, less the zone's offset from UTC.
  math(EXPR epoch "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second}
    - (${sign}1) * (${zone_hours} * 3600 + ${zone_minutes} * 60)")
  set(origin "the date of the latest entry of doc/changelog.in (not a git checkout)")
endif()

set(ENV{SOURCE_DATE_EPOCH} ${epoch})
message(STATUS "SOURCE_DATE_EPOCH=${epoch}: ${origin}")
