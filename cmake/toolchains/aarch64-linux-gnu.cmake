# Cross build for 64-bit ARM Linux, Debian's arm64
# (Debian: g++-aarch64-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(arm_triplet aarch64-linux-gnu)
set(arm_sysroot /usr/${arm_triplet})
# Set by name and found on PATH by CMake, so that this file only sets
# variables: the tests read the compiler and the emulator from it.
set(CMAKE_CXX_COMPILER ${arm_triplet}-g++)
# qemu-user (Debian: qemu-user) runs the program on the CPU of the Raspberry
# Pi 3, the first 64-bit one, with the cross compiler's sysroot as its root:
# the loader comes from there, and so do the libraries unless Debian's own
# arm64 libraries are installed beside the build machine's (multiarch),
# which the loader finds first.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -cpu cortex-a53 -L ${arm_sysroot})

set(CMAKE_FIND_ROOT_PATH ${arm_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
