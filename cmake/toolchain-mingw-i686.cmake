# Cross build for 32-bit Windows with MinGW-w64. Everything is built with the POSIX-threads
# flavour (GoogleTest and the tests need std::mutex and std::thread) except QVNFrame.dll and
# QVPlatform.dll, which the build compiles and links with the win32 thread model flavour named
# here: the statically linked winpthreads takes a TLS index at each load of a DLL and never gives
# it back.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(QVN_WIN32_THREADS_C_COMPILER i686-w64-mingw32-gcc-win32)
set(QVN_WIN32_THREADS_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
