# Cross build for Debian's armhf (cmake/architectures.txt).
set(LOGICAL_OPERATORS_ARCHITECTURE armhf)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")
