# source_files(<output> <source> <binary>): the files of a release's source
# tree, relative to `source`, for the source tarball and for the release
# tests' copies of the tree. In a git checkout (a clone or a worktree), what
# git tracks: nothing ignored, nothing untracked, no .git. Elsewhere, an
# unpacked source tarball say, every file but the build trees (`build` and
# the build folder `binary`).
function(source_files output source binary)
    if(EXISTS "${source}/.git")
        find_program(git_program git NO_CACHE)
        if(NOT git_program)
            message(FATAL_ERROR "Listing the files git tracks in ${source} needs git")
        endif()
        execute_process(COMMAND "${git_program}" -c core.quotePath=false ls-files
            WORKING_DIRECTORY "${source}"
            OUTPUT_VARIABLE listed ERROR_VARIABLE error RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "git ls-files failed in ${source}:\n${error}")
        endif()
        string(REPLACE "\n" ";" listed "${listed}")
        set(files "")
        foreach(file IN LISTS listed)
            # A tracked file deleted from the work tree is not in the release.
            if(file AND (EXISTS "${source}/${file}" OR IS_SYMLINK "${source}/${file}"))
                list(APPEND files "${file}")
            endif()
        endforeach()
    else()
        # The build trees are never entered: they can be large.
        file(GLOB top_level RELATIVE "${source}" "${source}/*" "${source}/.*")
        list(REMOVE_ITEM top_level build .git)
        set(files "")
        foreach(entry IN LISTS top_level)
            if(IS_DIRECTORY "${source}/${entry}" AND NOT IS_SYMLINK "${source}/${entry}")
                if(NOT "${source}/${entry}" STREQUAL binary)
                    file(GLOB_RECURSE below RELATIVE "${source}" LIST_DIRECTORIES false
                        "${source}/${entry}/*")
                    list(APPEND files ${below})
                endif()
            else()
                list(APPEND files "${entry}")
            endif()
        endforeach()
    endif()
    set(${output} "${files}" PARENT_SCOPE)
endfunction()

