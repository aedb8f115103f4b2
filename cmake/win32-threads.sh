#!/bin/sh
# Compiler launcher of the two DLLs: runs the compiler named first (the win32 thread model
# flavour of MinGW-w64, which needs no winpthreads) in place of the one CMake names second (the
# POSIX-threads flavour that the rest of the build uses), with CMake's arguments.
compiler=$1
shift 2
exec "$compiler" "$@"
