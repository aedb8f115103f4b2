# A cross toolchain file as many are written: the project's own, and packages looked for only
# inside the target's root path (CMAKE_FIND_ROOT_PATH).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/toolchain-mingw-i686.cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
