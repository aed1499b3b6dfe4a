# Makes the source tarball from the commit that the source tree has checked
# out (HEAD), with git archive, and checks it against that commit's tree:
#   cmake -DSOURCE_DIR=dir -DOUTPUT=file.tar.gz -DPREFIX=folder -P SourceTarball.cmake
#
# git archive takes everything from the commit: the files, their modes
# (100644 or 100755, never the file system's), root as owner, the members
# sorted, and the commit's time for every member. So the tarball is the same
# whatever the work tree holds, whoever made the checkout, on any file
# system; what is not committed is not in it, and a warning says so.
# Outside a git checkout of this tree (an unpacked source tarball, say) there
# is no commit to make it from: then it makes none, and says why.

foreach(required SOURCE_DIR OUTPUT PREFIX)
    if(NOT ${required})
        message(FATAL_ERROR "SourceTarball.cmake needs -D${required}=...")
    endif()
endforeach()

# The work runs in a child, so that where any step of it fails (a disk that
# fills as the check unpacks, say) no part of a tarball or of its check is
# left behind, whatever stopped it.
if(NOT SOURCE_TARBALL_CHILD)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_TARBALL_CHILD=ON
            "-DSOURCE_DIR=${SOURCE_DIR}" "-DOUTPUT=${OUTPUT}" "-DPREFIX=${PREFIX}"
            -P "${CMAKE_CURRENT_LIST_FILE}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(REMOVE_RECURSE "${OUTPUT}.part" "${OUTPUT}.check" "${OUTPUT}.check.names")
        message(FATAL_ERROR "No source tarball made (${result})")
    endif()
    return()
endif()

set(ENV{LC_ALL} C.UTF-8)
# The objects the commit is made of, never those that `git replace` puts in
# their place: the tarball names the commit, and holds it.
set(ENV{GIT_NO_REPLACE_OBJECTS} 1)
# gzip would take options from it (GZIP=--rsyncable changes the bytes).
unset(ENV{GZIP})
# Only this tree's own repository, and none of the packager's settings that
# change what git archive writes.
unset(ENV{GIT_DIR})
unset(ENV{GIT_WORK_TREE})
unset(ENV{GIT_INDEX_FILE})

include("${CMAKE_CURRENT_LIST_DIR}/ArchiveMembers.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/Run.cmake")

# No tarball from an earlier make is left to pass for this one.
file(REMOVE "${OUTPUT}" "${OUTPUT}.part")

function(no_tarball reason)
    message(NOTICE "No source tarball: ${reason}. A source tarball is made from a commit, "
        "by this step in a git checkout; a release's tarball is checked against git archive "
        "of its commit (HACKING.md, \"Verifying a release\").")
endfunction()

find_program(git_program git NO_CACHE)
if(NOT git_program)
    if(EXISTS "${SOURCE_DIR}/.git")
        message(FATAL_ERROR "The source tarball is made with git, which is not installed "
            "(Debian: git)")
    endif()
    no_tarball("${SOURCE_DIR} is not a git checkout, and git is not installed")
    return()
endif()

function(git output)
    run_for_output(out "${git_program}" -C "${SOURCE_DIR}" -c core.quotePath=false ${ARGN})
    set(${output} "${out}" PARENT_SCOPE)
endfunction()

# A checkout of this tree, not of a repository that merely holds it.
execute_process(COMMAND "${git_program}" rev-parse --show-toplevel
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    if(EXISTS "${SOURCE_DIR}/.git")
        message(FATAL_ERROR "${SOURCE_DIR} has a .git, but git cannot read it:\n${error}")
    endif()
    no_tarball("${SOURCE_DIR} is not a git checkout")
    return()
endif()
get_filename_component(top "${top}" REALPATH)
get_filename_component(source "${SOURCE_DIR}" REALPATH)
if(NOT top STREQUAL source)
    no_tarball("${SOURCE_DIR} is not a git checkout of its own; it lies inside ${top}")
    return()
endif()

execute_process(COMMAND "${git_program}" rev-parse --verify --quiet "HEAD^{commit}"
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE commit
    OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SOURCE_DIR} has no commit checked out to make the source tarball from: "
        "commit first")
endif()

# What the work tree holds and the commit does not, by tracked file.
git(changes --no-optional-locks status --porcelain --untracked-files=no)
string(REGEX REPLACE "\n$" "" changes "${changes}")
if(changes)
    string(REPLACE "\n" "\n  " changes "  ${changes}")
    message(WARNING "The source tarball holds commit ${commit} as it was committed; these "
        "changes to tracked files are not in it:\n${changes}")
endif()

# Files that git is told to take as committed whatever the work tree holds
# (skip-worktree, assume-unchanged): git status shows no change of theirs.
git(flagged ls-files -v)
string(REGEX MATCHALL "(^|\n)(S|[a-z]) [^\n]+" flagged "${flagged}")
if(flagged)
    string(REGEX REPLACE "(^|;)\n?(S|[a-z]) " "\\1" flagged "${flagged}")
    list(JOIN flagged "\n  " flagged)
    message(WARNING "The source tarball holds commit ${commit} as it was committed; git is told "
        "to take these files as committed whatever the work tree holds (skip-worktree, "
        "assume-unchanged), so that git status shows none of their changes, and any "
        "changes to tracked files are not in it:\n  ${flagged}")
endif()

# GNU gzip rather than git's own compression: git 2.38 and later compress
# with the zlib it is linked with, earlier ones ran gzip, so that the bytes
# would follow git's version and build; gzip -n's do not, and it writes no
# name or time into the header.
find_program(gzip_program gzip NO_CACHE)
if(NOT gzip_program)
    message(FATAL_ERROR "The source tarball is compressed with gzip, which is not installed")
endif()
# tar.umask 022: members 0644 or 0755 (git's default is 002); no line-end
# or other conversion of a packager's settings.
execute_process(
    COMMAND "${git_program}" -c tar.umask=0022 -c core.autocrlf=false -c core.eol=lf
        -c core.attributesFile=/dev/null
        archive --format=tar "--prefix=${PREFIX}/" "${commit}"
    COMMAND "${gzip_program}" -9n
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_FILE "${OUTPUT}.part"
    RESULTS_VARIABLE results ERROR_VARIABLE error)
if(NOT results STREQUAL "0;0")
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "git archive | gzip failed (${results}) in ${SOURCE_DIR}:\n${error}")
endif()

# Every blob and folder of the commit, with the mode and size git records.
git(tree ls-tree -r -t -l "${commit}")
string(REPLACE "\n" ";" lines "${tree}")
set(expected "${PREFIX} type=dir mode=755 uid=0 gid=0")
set(blob_names "")
set(blob_ids "")
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^([0-7]+) ([a-z]+) ([0-9a-f]+) +([0-9-]+)\t(.*)$")
        message(FATAL_ERROR "Cannot read git ls-tree's line: ${line}")
    endif()
    set(mode "${CMAKE_MATCH_1}")
    set(id "${CMAKE_MATCH_3}")
    set(size "${CMAKE_MATCH_4}")
    set(path "${CMAKE_MATCH_5}")
    set(name "${PREFIX}/${path}")
    # As bsdtar spells it; a name it would escape is refused, not compared.
    if(NOT name MATCHES "^[A-Za-z0-9._/+-]+$")
        file(REMOVE "${OUTPUT}.part")
        message(FATAL_ERROR "A file name the check of the source tarball cannot compare: ${name}")
    endif()
    if(mode STREQUAL "040000")
        list(APPEND expected "${name} type=dir mode=755 uid=0 gid=0")
    elseif(mode STREQUAL "100644" OR mode STREQUAL "100755")
        string(SUBSTRING "${mode}" 3 3 permissions)
        list(APPEND expected "${name} type=file mode=${permissions} size=${size} uid=0 gid=0")
        string(APPEND blob_names "${path}\n")
        string(APPEND blob_ids "${id}\n")
    else()
        file(REMOVE "${OUTPUT}.part")
        message(FATAL_ERROR "The source tarball cannot hold ${name} (git mode ${mode})")
    endif()
endforeach()
list(SORT expected)
archive_members(actual "${OUTPUT}.part")
check_members("${OUTPUT}" "${actual}" "${expected}" "${OUTPUT}.part")

# And each file's bytes: a filter or a line-end conversion of a repository's
# own attributes (.git/info/attributes) keeps a file's name and mode, and
# may keep its size. Each file unpacked must hash to the commit's blob.
set(unpacked "${OUTPUT}.check")
file(REMOVE_RECURSE "${unpacked}")
file(MAKE_DIRECTORY "${unpacked}")
find_program(tar_program tar NO_CACHE)
execute_process(COMMAND "${tar_program}" -xzf "${OUTPUT}.part" WORKING_DIRECTORY "${unpacked}"
    RESULT_VARIABLE result ERROR_VARIABLE error)
# Whole paths: git reads a relative one from the top of a repository that
# holds the folder, not from the folder.
string(REGEX REPLACE "([^\n]+)" "${unpacked}/${PREFIX}/\\1" blob_paths "${blob_names}")
file(WRITE "${unpacked}.names" "${blob_paths}")
if(result EQUAL 0)
    execute_process(COMMAND "${git_program}" hash-object --no-filters --stdin-paths
        INPUT_FILE "${unpacked}.names"
        RESULT_VARIABLE result OUTPUT_VARIABLE hashed ERROR_VARIABLE error)
endif()
file(REMOVE_RECURSE "${unpacked}" "${unpacked}.names")
if(NOT result EQUAL 0 OR NOT hashed STREQUAL blob_ids)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "${OUTPUT} does not hold the bytes of commit ${commit}: a file of it "
        "differs from the commit's (a filter or line-end setting of this repository?) ${error}")
endif()

file(RENAME "${OUTPUT}.part" "${OUTPUT}")
message(STATUS "Source tarball ${OUTPUT}, from commit ${commit}")
