# 32-bit x86 Linux with Debian's cross compiler. An x86-64 kernel runs i386
# code itself, so programs built here run on this machine without an
# emulator; but the machine need not have i386 libraries installed, so they
# run through the target's own dynamic loader from the cross sysroot, told to
# take the libraries from there too. (The loader runs static programs as
# well. qemu-i386 is no way round it: it hangs after fork.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(WEALTH_TARGET_TRIPLET i686-linux-gnu)

set(CMAKE_C_COMPILER ${WEALTH_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${WEALTH_TARGET_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${WEALTH_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR
  /usr/${WEALTH_TARGET_TRIPLET}/lib/ld-linux.so.2
  --library-path /usr/${WEALTH_TARGET_TRIPLET}/lib)
