# The web build: WebAssembly programs for WASI, which the web page runs, made
# by Debian 12's clang with its WASI C library (wasi-libc) and C++ library
# (libc++-14-dev-wasm32, libc++abi-14-dev-wasm32, libclang-rt-14-dev-wasm32).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# Debian installs WASI's headers and libraries under the target's name,
# /usr/include/wasm32-wasi and /usr/lib/wasm32-wasi, where clang looks for
# them below a sysroot: this one, which holds only those two. Without one
# clang finds them too, but also the build machine's own /usr/include.
set(CMAKE_SYSROOT "${CMAKE_BINARY_DIR}/wasi-sysroot")
file(MAKE_DIRECTORY "${CMAKE_SYSROOT}/include" "${CMAKE_SYSROOT}/lib")
file(CREATE_LINK /usr/include/wasm32-wasi "${CMAKE_SYSROOT}/include/wasm32-wasi" SYMBOLIC)
file(CREATE_LINK /usr/lib/wasm32-wasi "${CMAKE_SYSROOT}/lib/wasm32-wasi" SYMBOLIC)

# No shared libraries in WASI: CMake's checks link programs, not libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE EXECUTABLE)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Debian's C++ library for WASI is built without exceptions: a program
# whose code may throw does not link without this.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
