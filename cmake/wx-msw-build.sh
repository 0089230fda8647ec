#!/usr/bin/env bash
# Builds wxWidgets 3.2 for MSW, static, with the i686 mingw-w64 toolchain, from
# Debian's source package, once: the result is cached outside the work tree and
# reused by every later cross build. The dfsg source lacks the bundled image,
# XML and compression libraries, so everything that needs them is left out.
#   cmake/wx-msw-build.sh [ARCH]   (i686, the product, or x86_64; the prefix
#   is ~/.cache/vexl/wx-msw-3.2-ARCH)
set -euo pipefail
ARCH=${1:-i686}
CACHE=${VEXL_CACHE_DIR:-$HOME/.cache/vexl}
PREFIX=$CACHE/wx-msw-3.2-$ARCH
HOST=$ARCH-w64-mingw32
JOBS=${JOBS:-2}

[ -f "$PREFIX/.complete" ] && { echo "wxWidgets for MSW already built in $PREFIX"; exit 0; }

mkdir -p "$CACHE/src"
src=$(find "$CACHE/src" -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -1)
if [ -z "$src" ]; then
    (cd "$CACHE/src" && apt-get source -qq wxwidgets3.2)
    src=$(find "$CACHE/src" -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -1)
fi
[ -n "$src" ] || { echo "no wxwidgets3.2 source in $CACHE/src" >&2; exit 1; }

# A build cut short goes on where it stopped: configured once, made until done.
build=$CACHE/build-wx-msw-$ARCH
mkdir -p "$build"
cd "$build"
[ -f Makefile ] || "$src/configure" --host=$HOST --build="$(gcc -dumpmachine)" --prefix="$PREFIX" \
    --with-msw --disable-shared --enable-unicode --disable-debug_flag \
    --disable-sys-libs --without-libpng --without-libjpeg --without-libtiff \
    --without-expat --without-regex --without-zlib --without-liblzma --without-opengl \
    --disable-xrc --disable-html --disable-richtext --disable-stc \
    --disable-aui --disable-propgrid --disable-ribbon --disable-webview --disable-mediactrl \
    --disable-svg --disable-fs_zip --disable-zipstream --disable-tarstream \
    --disable-precomp-headers --disable-tests \
    CC=$HOST-gcc-posix CXX=$HOST-g++-posix CXXFLAGS="-O2" CFLAGS="-O2" >configure.log 2>&1 || { tail -30 configure.log >&2; exit 1; }
make -j"$JOBS" >make.log 2>&1 || { grep -m20 -B2 -A5 'error' make.log >&2; exit 1; }
make install >install.log 2>&1
touch "$PREFIX/.complete"
echo "wxWidgets for MSW built in $PREFIX"
