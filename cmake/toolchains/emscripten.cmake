# The web build: WebAssembly for the browser, made by Debian 12's emscripten
# (3.1.6) with the system libraries it ships prebuilt, so that no step needs
# the network.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# emscripten's JavaScript optimiser, run at link, needs acorn. Debian's own
# node finds Debian's acorn in /usr/share/nodejs; another node on PATH does
# not look there.
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env --modify NODE_PATH=path_list_append:/usr/share/nodejs)
