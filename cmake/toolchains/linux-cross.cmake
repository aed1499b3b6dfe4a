# Cross build for the Linux architecture LOGICAL_OPERATORS_ARCHITECTURE, with
# Debian's GCC cross compiler for it, its facts read from
# cmake/architectures.txt. Each architecture's own toolchain file names it
# and includes this one.
include("${CMAKE_CURRENT_LIST_DIR}/../Architectures.cmake")
logical_operators_architecture(${LOGICAL_OPERATORS_ARCHITECTURE} cross)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_PROCESSOR})
# Set by name and found on PATH by CMake.
set(CMAKE_CXX_COMPILER ${cross_TRIPLET}-g++)
# qemu-user (Debian: qemu-user) runs the program on the table's CPU, with the
# cross compiler's sysroot as its root: the loader comes from there, and so
# do the libraries unless Debian's own libraries of that architecture are
# installed beside the build machine's (multiarch), which the loader finds
# first.
set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_EMULATOR})

set(CMAKE_FIND_ROOT_PATH /usr/${cross_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
