# CPack runs this after it has written a package (CPACK_POST_BUILD_SCRIPTS),
# before it copies the package out and writes its checksum, and mends what
# CPack would leave to the machine and the user that pack:
#   - a .zip: CPack's holds its entries in the order the file system lists
#     them (a hash order, seeded differently on every file system) and the
#     user and group of each file. Info-ZIP's zip writes the same files
#     again, sorted by name, dated SOURCE_DATE_EPOCH in UTC (both set for
#     this run of CPack by cmake/source_date_epoch.cmake), without owners or
#     Unix times (-X) and without entries for the folders (-D), as CPack
#     writes none;
#   - a .deb: the headers of its three members carry the modes their files
#     had, which the umask decides; each becomes 100644, as dpkg-deb writes
#     it.

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    if(NOT CPACK_WEALTH_ZIP)
      message(FATAL_ERROR "packing a .zip needs Info-ZIP's zip (Debian's zip; "
        "tools/install-prerequisites --cross installs it)")
    endif()
    # The files as CPack staged them, under the folder that the zip holds.
    set(top "${CPACK_TOPLEVEL_DIRECTORY}")
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${top}"
         "${top}/${CPACK_PACKAGE_FILE_NAME}/*")
    list(SORT files)
    if(NOT files)
      message(FATAL_ERROR "no files under ${top}/${CPACK_PACKAGE_FILE_NAME}")
    endif()
    execute_process(COMMAND touch -d "@$ENV{SOURCE_DATE_EPOCH}" -- ${files}
                    WORKING_DIRECTORY "${top}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${package}")
    execute_process(COMMAND "${CPACK_WEALTH_ZIP}" -q -X -D -9 "${package}" -- ${files}
                    WORKING_DIRECTORY "${top}" COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.deb$")
    # An ar archive: "!<arch>\n", then each member's 60-byte header (its
    # mode the 8 characters from 40, its size the 10 from 48) and its bytes,
    # padded to an even length.
    set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
    file(WRITE "${mode_file}" "100644  ")
    file(SIZE "${package}" size)
    set(offset 8)
    while(offset LESS size)
      file(READ "${package}" header OFFSET ${offset} LIMIT 60)
      string(SUBSTRING "${header}" 48 10 member_size)
      string(STRIP "${member_size}" member_size)
      if(NOT member_size MATCHES "^[0-9]+$" OR NOT header MATCHES "`\n$")
        message(FATAL_ERROR "${package}: no ar member header at ${offset}")
      endif()
      math(EXPR mode_offset "${offset} + 40")
      execute_process(
        COMMAND dd "of=${package}" bs=1 seek=${mode_offset} conv=notrunc status=none
        INPUT_FILE "${mode_file}" COMMAND_ERROR_IS_FATAL ANY)
      math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
  endif()
endforeach()
