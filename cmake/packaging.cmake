# Installation and packages: both programs, their manual pages, the README,
# and the Debian package (or, for a Windows build, a ZIP) made by CPack.
# Included last from the top-level CMakeLists.txt.

# WEALTH_FLAT_INSTALL (the top-level file) chooses the Windows layout.

if(WEALTH_FLAT_INSTALL)
  set(wealth_bin_dir .)
else()
  set(wealth_bin_dir ${CMAKE_INSTALL_BINDIR})
endif()

install(TARGETS wealthrank wealthedit RUNTIME DESTINATION ${wealth_bin_dir})
if(WEALTH_FLAT_INSTALL)
  # The Debian layout carries the licence in doc/copyright instead.
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  # A stripped install (--strip, and so the package) leaves out the
  # compiler's notes, the .comment section, as well: nothing reads them.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program wealthrank wealthedit)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${wealth_bin_dir}/\${program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()
# The manual pages and the README are installed by doc/CMakeLists.txt.

set(CPACK_PACKAGE_NAME ${WEALTH_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${WEALTH_VERSION})
set(CPACK_PACKAGE_VENDOR "${WEALTH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_CONTACT "${WEALTH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "rank the players of a space-trading game by estimated wealth")
# Lines of at most 80 columns, as Debian's tools want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "wealthrank values every active player and every corporation of a game\n"
  "of Morvanthelisca as a weighted sum of what the game's record files say\n"
  "it holds, and writes two ranked lists, one with ANSI colours and one\n"
  "plain. It is made for nightly batch jobs in the game's directory and\n"
  "never writes the game's files.\n"
  "\n"
  "wealthedit is a full-screen terminal menu that edits the weights and the\n"
  "list directory kept in the settings file QZVALUE.DAT.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The same bytes from every build of a commit: the archives' times come from
# SOURCE_DATE_EPOCH, which this file, read as CPack packs, sets from the
# commit when the environment has none.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/source_date_epoch.cmake)
set(CPACK_WEALTH_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# Nor do the umask, the file system or the user who packs count: the staged
# files' modes are set before CPack packs them (directories 0755, files 0644
# or 0755), and what CPack takes from them is mended after.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/staged_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/repack.cmake)

if(WEALTH_FLAT_INSTALL)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # cmake/repack.cmake writes CPack's zip again with Info-ZIP's zip.
  find_program(WEALTH_ZIP zip)
  set(CPACK_WEALTH_ZIP ${WEALTH_ZIP})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The package's Architecture. CPack asks dpkg, which names the machine
  # that builds it (amd64), so every cross preset names its target's
  # (WEALTH_DEB_ARCHITECTURE: i386, arm64, armel). The armhf package holds
  # the programs of the armel build: its package preset gives CPack another
  # Architecture for the same tree (CMakePresets.json).
  if(WEALTH_DEB_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${WEALTH_DEB_ARCHITECTURE})
  elseif(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "a cross build's package needs WEALTH_DEB_ARCHITECTURE "
      "(the Debian name of the target's architecture)")
  endif()
  # Depends is whatever the programs link dynamically (both are static).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # One package of every component, the Debian-only one (doc/CMakeLists.txt)
  # included, which a plain cmake --install leaves out.
  get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
endif()

include(CPack)
