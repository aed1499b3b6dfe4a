# What the web build needs of Debian's clang for WASI and is missing here,
# by the package that has it: wasi_libraries_missing(variable) sets
# `variable` to "" where nothing is, or to the packages, comma-separated.
function(wasi_libraries_missing variable)
    set(missing "")
    foreach(entry IN ITEMS wasi-libc=/usr/lib/wasm32-wasi/libc.a
            libc++-14-dev-wasm32=/usr/lib/wasm32-wasi/libc++.a
            libc++abi-14-dev-wasm32=/usr/lib/wasm32-wasi/libc++abi.a
            libclang-rt-14-dev-wasm32=/usr/lib/llvm-*/lib/clang/*/lib/wasi/libclang_rt.builtins-wasm32.a
            lld-14=/usr/bin/wasm-ld*)
        string(REGEX MATCH "^[^=]+" package "${entry}")
        string(REGEX MATCH "[^=]+$" pattern "${entry}")
        file(GLOB found "${pattern}")
        if(NOT found)
            list(APPEND missing "${package}")
        endif()
    endforeach()
    string(REPLACE ";" ", " missing "${missing}")
    set(${variable} "${missing}" PARENT_SCOPE)
endfunction()
