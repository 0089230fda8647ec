# The product: 32-bit Windows, as the host runs.
set(VEXL_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
