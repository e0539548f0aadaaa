# 32-bit ARM Linux with hardware floating point (Raspberry Pi OS 32-bit and
# the like) with Debian's cross compiler. Programs built here run on this
# machine under qemu-user, which finds the target's dynamic loader and
# libraries under the cross sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(WEALTH_TARGET_TRIPLET arm-linux-gnueabihf)

set(CMAKE_C_COMPILER ${WEALTH_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${WEALTH_TARGET_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${WEALTH_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${WEALTH_TARGET_TRIPLET})
