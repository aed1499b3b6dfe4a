# Installs the lesson's BUILD.txt, included by the install script: its
# commands copy the lesson's folder from where this install puts it, which
# is known only as it installs (cmake --install --prefix may name another
# prefix than configure's). README.md gives them for the Debian package's
# folder, LESSON_README_EXAMPLES_DIR; LESSON_BUILD_TEXT is BUILD.txt as
# made from it, and LESSON_EXAMPLES_DIR the folder, relative to the prefix
# or absolute.

set(folder "${LESSON_EXAMPLES_DIR}")
if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
endif()
# A relative --prefix is relative to the folder that cmake --install runs in.
get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "$ENV{PWD}")
file(READ "${LESSON_BUILD_TEXT}" text)
set(readme_word "${LESSON_README_EXAMPLES_DIR}/.")
string(FIND "${text}" " ${readme_word} " at)
if(at LESS 0)
    message(FATAL_ERROR "${LESSON_BUILD_TEXT} copies no folder from ${LESSON_README_EXAMPLES_DIR}")
endif()
# As one word of the shell, quoted where it holds more than letters, digits
# and / . _ + -.
set(word "${folder}/.")
if(NOT word MATCHES "^[A-Za-z0-9/._+-]+$")
    string(REPLACE "'" "'\\''" word "${word}")
    set(word "'${word}'")
endif()
string(REPLACE " ${readme_word} " " ${word} " text "${text}")
get_filename_component(staged "${LESSON_BUILD_TEXT}" DIRECTORY)
get_filename_component(name "${LESSON_BUILD_TEXT}" NAME)
set(staged "${staged}/installed/${name}")
file(WRITE "${staged}" "${text}")
file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${staged}")
