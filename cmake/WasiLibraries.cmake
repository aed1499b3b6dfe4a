# Why the web page cannot be built here, for the tests that build it:
# web_page_unavailable(variable) sets `variable` to "" where it can, or to
# what is missing: the packages of Debian's clang for WASI that the web
# build needs, or the lesson's texts that the page is made of.
function(web_page_unavailable variable)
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
    set(why "")
    if(missing)
        set(why "no WASI libraries to build the web page with (Debian: ${missing})")
    elseif(LOGICAL_OPERATORS_LESSON_TEXTS_UNAVAILABLE)
        string(CONCAT why "no lesson's texts to make the web page of: "
            "${LOGICAL_OPERATORS_LESSON_TEXTS_UNAVAILABLE}")
    endif()
    set(${variable} "${why}" PARENT_SCOPE)
endfunction()
