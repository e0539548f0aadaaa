# Linux on another processor, with Debian's cross compiler. Each target's
# preset sets two cache variables (and WEALTH_DEB_ARCHITECTURE, the Debian
# architecture of its package, which cmake/packaging.cmake reads):
#   WEALTH_TARGET_TRIPLET  the compiler's triplet, e.g. aarch64-linux-gnu
#                          (the compiler <triplet>-g++, the target's
#                          libraries under /usr/<triplet>);
#   WEALTH_TARGET_RUNNER   the command that runs a target program here, for
#                          the tests and the programs they start.
# ARM programs run under qemu-user, which finds the target's loader and
# libraries under its -L root, on the CPU the runner names with -cpu or,
# where one build tree is tested on two CPUs (armel and armhf), the one its
# test preset names in QEMU_CPU. An x86-64 kernel runs i386 code itself, but
# the machine need not have i386 libraries installed, so i686 programs run
# through the target's own loader from the cross sysroot, told to take the
# libraries from there too. (The loader runs static programs as well.
# qemu-i386 is no way round it: it hangs after fork.)
if(NOT WEALTH_TARGET_TRIPLET OR NOT WEALTH_TARGET_RUNNER)
  message(FATAL_ERROR "linux-cross.cmake needs WEALTH_TARGET_TRIPLET and "
    "WEALTH_TARGET_RUNNER (the aarch64, armel and i686 presets set them)")
endif()
# The projects of CMake's compiler checks read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
  WEALTH_TARGET_TRIPLET WEALTH_TARGET_RUNNER)

set(CMAKE_SYSTEM_NAME Linux)
# The triplet's first word: aarch64, arm, i686.
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${WEALTH_TARGET_TRIPLET})

set(CMAKE_C_COMPILER ${WEALTH_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${WEALTH_TARGET_TRIPLET}-g++)
include(${CMAKE_CURRENT_LIST_DIR}/target-root.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR ${WEALTH_TARGET_RUNNER})
