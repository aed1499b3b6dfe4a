# Fails unless every Python and JavaScript file of the source tree is one
# that a linter read, as the files that lint/lint.py writes list them (one
# a line, relative to the tree), each once its linter has run:
#   cmake -DSOURCE_DIR=dir "-DLINTED=file;file..." -P EveryFileLinted.cmake
# The files are the ones git tracks, or, outside a checkout, all but those
# below a build/ or node_modules/ folder.
cmake_minimum_required(VERSION 3.25)

set(patterns "*.py" "*.js" "*.mjs")
if(EXISTS "${SOURCE_DIR}/.git")
    execute_process(COMMAND git -c core.quotePath=false ls-files -- ${patterns}
        WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
else()
    execute_process(COMMAND find . "(" -name build -o -name node_modules ")" -prune
            -o -type f "(" -name "*.py" -o -name "*.js" -o -name "*.mjs" ")" -printf "%P\n"
        WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
endif()
string(STRIP "${listed}" listed)
string(REPLACE "\n" ";" files "${listed}")

set(linted "")
foreach(record IN LISTS LINTED)
    if(EXISTS "${record}")
        file(STRINGS "${record}" names)
        list(APPEND linted ${names})
    endif()
endforeach()

set(unlinted "")
foreach(file IN LISTS files)
    if(EXISTS "${SOURCE_DIR}/${file}" AND NOT file IN_LIST linted)
        list(APPEND unlinted "${file}")
    endif()
endforeach()
if(unlinted)
    string(REPLACE ";" "\n  " unlinted "${unlinted}")
    message(FATAL_ERROR "No linter read these files:\n  ${unlinted}")
endif()
list(LENGTH files count)
message("pylint and ESLint linted all ${count} Python and JavaScript files")
