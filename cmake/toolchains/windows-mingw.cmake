# Cross build for Windows with MinGW-w64; tests run under wine. The preset
# names the compiler's triplet in WEALTH_TARGET_TRIPLET: x86_64-w64-mingw32
# for 64-bit Windows, i686-w64-mingw32 for 32-bit Windows (which wine runs
# on its 32-bit side, Debian's wine32). Both widths build the same sources.
if(NOT WEALTH_TARGET_TRIPLET)
  message(FATAL_ERROR "windows-mingw.cmake needs WEALTH_TARGET_TRIPLET "
    "(the windows and win32 presets set it)")
endif()
# The projects of CMake's compiler checks read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WEALTH_TARGET_TRIPLET)

set(CMAKE_SYSTEM_NAME Windows)
# The triplet's first word: x86_64, i686.
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${WEALTH_TARGET_TRIPLET})

# The posix thread model: std::thread and std::mutex (GoogleTest needs them).
# Debian's default alternative is the win32 model.
set(CMAKE_C_COMPILER ${WEALTH_TARGET_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WEALTH_TARGET_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WEALTH_TARGET_TRIPLET}-windres)

# Static programs: no libstdc++, libgcc or winpthread DLLs to ship or find.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run under wine, in a prefix of their own inside the build tree; no
# .NET or HTML engine is installed into it. wine starts a 32-bit program on
# its 32-bit side by itself.
set(CMAKE_CROSSCOMPILING_EMULATOR
  env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml=
  wine)

include(${CMAKE_CURRENT_LIST_DIR}/target-root.cmake)
