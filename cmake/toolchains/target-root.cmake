# Included by both toolchain files: the target's headers, libraries and
# packages are looked for only under Debian's cross root for the triplet,
# /usr/<triplet>; programs (the build's tools) only on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${WEALTH_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
