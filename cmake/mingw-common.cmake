# Shared by the mingw-w64 toolchain files: set QUELLON_MINGW_TRIPLE and
# CMAKE_SYSTEM_PROCESSOR, then include this.
#
# The posix-threads compilers: GoogleTest needs std::mutex, which the
# win32-threads ones lack in this GCC. libwinpthread is linked in statically
# like the rest of the run-time, so the program still needs no extra DLL.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.0)

set(CMAKE_C_COMPILER ${QUELLON_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELLON_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELLON_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${QUELLON_MINGW_TRIPLE}-objdump)

# Libraries and packages come from the cross root only, programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUELLON_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file that needs nothing but the system's own DLLs: the compiler's
# run-time libraries are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Each function and object in a section of its own, so that the linker's
# --gc-sections keeps only what the program reaches; release files carry no
# symbols.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
