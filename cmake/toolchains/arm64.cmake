# Cross build for Debian's arm64 (cmake/architectures.txt).
set(LOGICAL_OPERATORS_ARCHITECTURE arm64)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")
