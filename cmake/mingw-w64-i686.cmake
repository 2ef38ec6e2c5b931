# Cross build for 32-bit Windows with Debian's MinGW-w64, for the installations that still need one.
# The posix flavour of the compiler: std::thread needs winpthreads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PAKTO_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PAKTO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PAKTO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PAKTO_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PAKTO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
