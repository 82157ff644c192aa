# Cross-builds for Windows x86-64 with Debian's MinGW-w64 (posix thread
# model: the win32 model has no std::thread). Qt for Windows is found through
# CMAKE_PREFIX_PATH (the unpacked archive, given by scripts/build-windows.sh);
# its host tools (moc, rcc) are Linux programs, so programs are found on the
# host while libraries, headers and packages come from the target's roots only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(orvane_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${orvane_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${orvane_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${orvane_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${orvane_mingw} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# What a Windows program needs beside Qt's DLLs (copied next to it).
set(ORVANE_MINGW_RUNTIME_DLLS
    /usr/lib/gcc/${orvane_mingw}/12-posix/libstdc++-6.dll
    /usr/lib/gcc/${orvane_mingw}/12-posix/libgcc_s_seh-1.dll
    /usr/${orvane_mingw}/lib/libwinpthread-1.dll)
