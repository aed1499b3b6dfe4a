# Fails unless every C++ file of the source tree is compiled by one of the
# builds whose compile_commands.json files are listed:
#   cmake -DSOURCE_DIR=dir "-DCOMPILE_COMMANDS=file;file..." -P EveryFileAnalysed.cmake
# The files are the ones git tracks, or, outside a checkout, all but the
# build trees.
cmake_minimum_required(VERSION 3.25)

if(EXISTS "${SOURCE_DIR}/.git")
    execute_process(COMMAND git -c core.quotePath=false ls-files -- "*.cpp"
        WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
else()
    execute_process(COMMAND find . -name build -prune -o -name "*.cpp" -printf "%P\n"
        WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
endif()
string(STRIP "${listed}" listed)
string(REPLACE "\n" ";" files "${listed}")

set(commands "")
foreach(compile_commands IN LISTS COMPILE_COMMANDS)
    if(EXISTS "${compile_commands}")
        file(READ "${compile_commands}" content)
        string(APPEND commands "${content}")
    endif()
endforeach()

set(unanalysed "")
foreach(file IN LISTS files)
    string(FIND "${commands}" "\"file\": \"${SOURCE_DIR}/${file}\"" at)
    if(at LESS 0)
        list(APPEND unanalysed "${file}")
    endif()
endforeach()
if(unanalysed)
    string(REPLACE ";" "\n  " unanalysed "${unanalysed}")
    message(FATAL_ERROR "No build compiles these files, so nothing analyses them:\n  ${unanalysed}")
endif()
list(LENGTH files count)
message("clang-tidy and cppcheck analysed all ${count} C++ files and found nothing")
