# Cross build for Windows with Debian's mingw-w64 (POSIX threads model, so
# std::thread and std::mutex work), with the toolkit and libcrypto built for
# it once and cached outside the work tree (wx-msw-build.sh and
# openssl-mingw-build.sh beside this file). The including toolchain file sets
# VEXL_MINGW_ARCH (i686 or x86_64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VEXL_MINGW_ARCH})

set(VEXL_MINGW_PREFIX ${VEXL_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${VEXL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXL_MINGW_PREFIX}-windres)

set(VEXL_CACHE_DIR "$ENV{HOME}/.cache/vexl" CACHE PATH "Where the cross-built dependencies live")
set(VEXL_WX_MSW_DIR "${VEXL_CACHE_DIR}/wx-msw-3.2-${VEXL_MINGW_ARCH}" CACHE PATH
    "wxWidgets for MSW install prefix")
set(VEXL_OPENSSL_MINGW_DIR "${VEXL_CACHE_DIR}/openssl-mingw-${VEXL_MINGW_ARCH}" CACHE PATH
    "libcrypto for mingw prefix")

set(CMAKE_FIND_ROOT_PATH /usr/${VEXL_MINGW_PREFIX} ${VEXL_WX_MSW_DIR} ${VEXL_OPENSSL_MINGW_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
# Headers also outside the roots: the toolkit's checks look for its headers
# where wx-config says they are. The libraries come from the roots only.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# FindwxWidgets runs wx-config; the cross one lives in the cached prefix.
set(wxWidgets_CONFIG_EXECUTABLE "${VEXL_WX_MSW_DIR}/bin/wx-config" CACHE FILEPATH "")
set(OPENSSL_ROOT_DIR "${VEXL_OPENSSL_MINGW_DIR}" CACHE PATH "")
set(OPENSSL_USE_STATIC_LIBS TRUE CACHE BOOL "")

# Debian's mingw zlib comes as a static library and an import library; the
# static one keeps zlib1.dll out of the programs' imports.
set(ZLIB_LIBRARY "/usr/${VEXL_MINGW_PREFIX}/lib/libz.a" CACHE FILEPATH "")
set(ZLIB_INCLUDE_DIR "/usr/${VEXL_MINGW_PREFIX}/include" CACHE PATH "")

# Everything but the system DLLs is linked in: the modules run on a machine
# that has no compiler runtime installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
