#!/usr/bin/env bash
# Builds OpenSSL's libcrypto, static, for i686 Windows with the mingw-w64
# toolchain from Debian's source package (Debian ships no mingw build of it),
# once: cached outside the work tree like the toolkit.
#   cmake/openssl-mingw-build.sh [ARCH]   (i686 or x86_64; the prefix is
#   ~/.cache/vexl/openssl-mingw-ARCH)
set -euo pipefail
ARCH=${1:-i686}
CACHE=${VEXL_CACHE_DIR:-$HOME/.cache/vexl}
PREFIX=$CACHE/openssl-mingw-$ARCH
TARGET=mingw
[ "$ARCH" = x86_64 ] && TARGET=mingw64
JOBS=${JOBS:-2}

[ -f "$PREFIX/.complete" ] && { echo "libcrypto for mingw already built in $PREFIX"; exit 0; }

mkdir -p "$CACHE/src"
orig=$(find "$CACHE/src" -maxdepth 1 -name 'openssl_*.orig.tar.gz' | head -1)
if [ -z "$orig" ]; then
    (cd "$CACHE/src" && apt-get source -qq --download-only openssl)
    orig=$(find "$CACHE/src" -maxdepth 1 -name 'openssl_*.orig.tar.gz' | head -1)
fi
[ -n "$orig" ] || { echo "no openssl source in $CACHE/src" >&2; exit 1; }

# A build cut short goes on where it stopped: configured once, made until done.
build=$CACHE/build-openssl-mingw-$ARCH
if [ ! -f "$build/Makefile" ]; then
    rm -rf "$build" && mkdir -p "$build"
    tar -xzf "$orig" -C "$build" --strip-components=1
fi
cd "$build"
[ -f Makefile ] || ./Configure $TARGET no-shared no-asm no-tests no-engine no-dso \
    --cross-compile-prefix=$ARCH-w64-mingw32- --prefix="$PREFIX" --libdir=lib \
    >configure.log 2>&1 || { tail -30 configure.log >&2; exit 1; }
make -j"$JOBS" build_generated >make.log 2>&1 && make -j"$JOBS" libcrypto.a >>make.log 2>&1 ||
    { grep -m20 -B2 -A5 'error' make.log >&2; exit 1; }
mkdir -p "$PREFIX/lib" "$PREFIX/include"
cp libcrypto.a "$PREFIX/lib/"
cp -r include/openssl "$PREFIX/include/"
touch "$PREFIX/.complete"
echo "libcrypto for mingw built in $PREFIX"
