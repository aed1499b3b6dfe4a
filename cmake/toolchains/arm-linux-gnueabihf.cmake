# Cross build for 32-bit ARM Linux with the hard-float ABI, Debian's armhf
# (Debian: g++-arm-linux-gnueabihf): ARMv7 and later, so the Raspberry Pi 2 on,
# not the ARMv6 of the first Raspberry Pi and the Pi Zero.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(arm_triplet arm-linux-gnueabihf)
set(arm_sysroot /usr/${arm_triplet})
# Set by name and found on PATH by CMake, so that this file only sets
# variables: the tests read the compiler and the emulator from it.
set(CMAKE_CXX_COMPILER ${arm_triplet}-g++)
# qemu-user (Debian: qemu-user) runs the program on the CPU of the Raspberry
# Pi 2, with the cross compiler's sysroot as its root: the loader comes from
# there, and so do the libraries unless Debian's own armhf libraries are
# installed beside the build machine's (multiarch), which the loader finds
# first.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu cortex-a7 -L ${arm_sysroot})

set(CMAKE_FIND_ROOT_PATH ${arm_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
