# Cross toolchain for 64-bit Windows with Debian's mingw-w64 x86-64 compilers.
#
# The posix thread model of the compiler is preferred: it gives the test programs and
# plcwire-sim.exe std::thread and std::mutex (winpthreads, linked statically); Debian's
# compilers without a suffix take the win32 model, which in GCC 12 has no std::thread.
# The library itself uses only Win32 primitives, so it builds with either model.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLCWIRE_MINGW_PREFIX x86_64-w64-mingw32)

find_program(PLCWIRE_MINGW_CXX NAMES ${PLCWIRE_MINGW_PREFIX}-g++-posix ${PLCWIRE_MINGW_PREFIX}-g++
             REQUIRED)
find_program(PLCWIRE_MINGW_CC NAMES ${PLCWIRE_MINGW_PREFIX}-gcc-posix ${PLCWIRE_MINGW_PREFIX}-gcc
             REQUIRED)
find_program(PLCWIRE_MINGW_RC NAMES ${PLCWIRE_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_C_COMPILER ${PLCWIRE_MINGW_CC})
set(CMAKE_CXX_COMPILER ${PLCWIRE_MINGW_CXX})
set(CMAKE_RC_COMPILER ${PLCWIRE_MINGW_RC})

set(CMAKE_FIND_ROOT_PATH /usr/${PLCWIRE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# x86-64 Windows has one calling convention: the export list is plcwire.def without the
# stdcall argument sizes (made by CMakeLists.txt), so no stdcall fixup is needed.

# Test programs run under Wine; CTest starts them through it.
find_program(PLCWIRE_WINE NAMES wine64 wine)
if(PLCWIRE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PLCWIRE_WINE})
endif()
