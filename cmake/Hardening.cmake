# The protections that Debian, Ubuntu and Fedora build their packages with,
# for every build but Debug, each only where the compiler or the linker takes it.
#
# They go at the front of CMAKE_CXX_FLAGS and CMAKE_EXE_LINKER_FLAGS, which
# CMake fills from a packager's CXXFLAGS and LDFLAGS (or -DCMAKE_CXX_FLAGS=...).
# So the packager's own flags come after these and win: CXXFLAGS with
# -fno-stack-protector builds without a stack protector, LDFLAGS with
# -Wl,-z,lazy links for lazy binding. Flags set on targets (the warnings of
# project_options) still come after both.

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(hardening_compile_flags "")
set(hardening_link_flags "")
string(TOUPPER "${CMAKE_BUILD_TYPE}" hardening_build_type)
get_property(hardening_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)

# A flag counts as taken only where the compiler says nothing of it: a warning
# (clang's on -mbranch-protection outside arm64, say) would stop a build whose
# warnings are errors.
function(hardening_add_compile_flag flag variable)
    set(CMAKE_REQUIRED_FLAGS -Werror)
    check_cxx_compiler_flag("${flag}" ${variable})
    if(${variable})
        set(hardening_compile_flags "${hardening_compile_flags} ${flag}" PARENT_SCOPE)
    endif()
endfunction()

function(hardening_add_link_flag flag variable)
    check_linker_flag(CXX "${flag}" ${variable})
    if(${variable})
        set(hardening_link_flags "${hardening_link_flags} ${flag}" PARENT_SCOPE)
    endif()
endfunction()

# Each probe below builds a program in this build folder. One that cannot
# build anything there would pass for the compiler refusing every flag, and
# leave the program unhardened with status 0: so a program without any flag
# must build first.
function(hardening_check_probes_build)
    check_cxx_source_compiles("int main() { return 0; }" HARDENING_PROBES_BUILD)
    if(NOT HARDENING_PROBES_BUILD)
        message(FATAL_ERROR "CMake's checks cannot build a program in ${CMAKE_BINARY_DIR}, so "
            "none of the hardening flags could be tried (CMakeFiles/CMakeError.log says why): "
            "build in another folder")
    endif()
endfunction()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # MSVC's own defaults (/GS, /DYNAMICBASE, /NXCOMPAT) are left as they are.
elseif(LOGICAL_OPERATORS_WASI)
    # WebAssembly keeps return addresses out of the memory a program can
    # write, checks the type of every indirect call, and has no loader to
    # make relocations read-only: the stack protector, stack clash
    # protection, CET, RELRO and immediate binding protect nothing there.
    # _FORTIFY_SOURCE is glibc's, and wasi-libc is not glibc.
    message(STATUS "Hardening flags left out of the WebAssembly build: they do not apply to it")
elseif(hardening_multi_config)
    # One CMAKE_CXX_FLAGS serves every configuration there, Debug included.
    message(STATUS "Hardening flags left out: the generator builds several configurations")
elseif(hardening_build_type STREQUAL "DEBUG")
    message(STATUS "Hardening flags left out of the Debug build")
elseif(MINGW)
    hardening_check_probes_build()
    # What MSVC's linker marks every .exe with: ASLR, DEP, and no
    # compatibility shims for terminal servers. MinGW-w64's libssp, linked in
    # with the rest of the runtime, seeds the stack protector's guard from
    # CryptGenRandom (ADVAPI32.dll) as the program starts.
    hardening_add_compile_flag(-fstack-protector-strong HARDENING_STACK_PROTECTOR)
    hardening_add_link_flag(-Wl,--dynamicbase HARDENING_DYNAMICBASE)
    hardening_add_link_flag(-Wl,--nxcompat HARDENING_NXCOMPAT)
    hardening_add_link_flag(-Wl,--tsaware HARDENING_TSAWARE)
else()
    hardening_check_probes_build()
    # Fortification rewrites calls of the C library's functions into checked
    # forms where the size of the buffer is known: level 3 where the C
    # library takes it, else 2. It needs optimisation, and clashes with the
    # sanitizers' own checks. Where the packager's flags choose a level
    # themselves, theirs stands alone: a second definition would be a warning.
    # -U first, for compilers that define a level of their own.
    set(hardening_flags_of_build "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${hardening_build_type}}")
    string(REGEX MATCHALL "(^| )-O[^ ]*" hardening_optimisations "${hardening_flags_of_build}")
    list(POP_BACK hardening_optimisations hardening_last_optimisation)
    if(LOGICAL_OPERATORS_SANITIZE)
        message(STATUS "_FORTIFY_SOURCE left out: the sanitizers check the same calls")
    elseif(hardening_flags_of_build MATCHES "_FORTIFY_SOURCE")
        message(STATUS "_FORTIFY_SOURCE: as CMAKE_CXX_FLAGS set it")
    elseif(NOT hardening_last_optimisation OR hardening_last_optimisation MATCHES "-O0$")
        message(STATUS "_FORTIFY_SOURCE left out: the build does not optimise")
    else()
        foreach(level 3 2)
            set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level}")
            set(CMAKE_REQUIRED_QUIET ON)
            # __USE_FORTIFY_LEVEL is the level glibc grants.
            check_cxx_source_compiles("
                #include <cstring>
                #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < ${level}
                #error no fortification at level ${level}
                #endif
                int main() { return 0; }" HARDENING_FORTIFY_SOURCE_${level})
            unset(CMAKE_REQUIRED_FLAGS)
            unset(CMAKE_REQUIRED_QUIET)
            if(HARDENING_FORTIFY_SOURCE_${level})
                string(APPEND hardening_compile_flags " -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level}")
                message(STATUS "_FORTIFY_SOURCE=${level}")
                break()
            endif()
        endforeach()
    endif()

    hardening_add_compile_flag(-fstack-protector-strong HARDENING_STACK_PROTECTOR)
    hardening_add_compile_flag(-fstack-clash-protection HARDENING_STACK_CLASH_PROTECTION)
    # Intel's control-flow enforcement: taken on x86 only.
    hardening_add_compile_flag(-fcf-protection HARDENING_CF_PROTECTION)
    # Arm's counterpart, on arm64 only: signed return addresses and marked
    # branch targets, hints that CPUs without them (every Raspberry Pi so far)
    # pass over. GCC takes nothing of the kind for 32-bit ARM's armhf.
    hardening_add_compile_flag(-mbranch-protection=standard HARDENING_BRANCH_PROTECTION)
    hardening_add_link_flag(-Wl,-z,relro HARDENING_RELRO)
    hardening_add_link_flag(-Wl,-z,now HARDENING_BIND_NOW)
endif()

# A position-independent executable, which address space layout randomisation
# can load anywhere, in every build; WebAssembly has no address space to
# randomise.
if(NOT WIN32 AND NOT LOGICAL_OPERATORS_WASI)
    check_pie_supported(LANGUAGES CXX)
    if(CMAKE_CXX_LINK_PIE_SUPPORTED)
        set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    endif()
endif()

string(STRIP "${hardening_compile_flags} ${CMAKE_CXX_FLAGS}" CMAKE_CXX_FLAGS)
string(STRIP "${hardening_link_flags} ${CMAKE_EXE_LINKER_FLAGS}" CMAKE_EXE_LINKER_FLAGS)
