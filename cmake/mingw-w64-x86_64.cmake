# 64-bit Windows: the same sources for a Wine that cannot run 32-bit
# programs (a kernel without 32-bit support), so the Windows layer can still
# be run; the product is the 32-bit build.
set(VEXL_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
