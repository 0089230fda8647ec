#!/usr/bin/env bash
# ./run windows: the Windows build of the plug-in, its core and hostsim,
# cross-built with mingw-w64, checked, packaged and run under Wine.
#   1. installs what is missing (mingw-w64, Wine with its 32-bit half, qemu's
#      user-mode emulator, the i386 architecture and the source packages for
#      the toolkit and libcrypto) and registers the emulator for i386 programs;
#   2. builds wxWidgets for MSW and libcrypto once (cached in ~/.cache/vexl);
#   3. cross-builds the 32-bit product into build-win/stage/ (the firmware
#      generator is built and run natively on the way);
#   4. checks the plug-in's exports (exactly the nine entry points) and every
#      module's imports (system DLLs only);
#   5. packs the release package build-win/VEXL-Zentrel-USB-<version>-win32.zip;
#   6. runs the Windows scenarios under Wine (32-bit, through the emulator)
#      from that package unpacked into a fresh host tree: no board; a board
#      on a COM port at the profile's fixed address; the timer and the link.
# Ends with a summary: PASS or FAIL per scenario, the package and its size.
#   tests/windows/run-windows.sh [caches|build]
#     caches: packages and the cached toolkit and libcrypto only
#     build:  packages (no Wine), caches, the cross build and its checks
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
OUT=$ROOT/build-win/wine-run
STAGE=$ROOT/build-win/stage
VERSION=$(sed -n 's/^project(VEXLZentrelUSB VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
PACKAGE=$ROOT/build-win/VEXL-Zentrel-USB-$VERSION-win32.zip
COM=5
RELAY_PORT=${VEXL_BOARD_RELAY_PORT:-47561}
SYSTEM_DLLS=(kernel32 user32 gdi32 comdlg32 winspool.drv advapi32 shell32 ole32 oleaut32
             comctl32 ws2_32 winmm msvcrt shlwapi version rpcrt4 oleacc uxtheme imm32
             crypt32 bcrypt gdiplus msimg32 usp10 dwmapi uuid winhttp)

log() { printf '[windows] %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

BUILD_PACKAGES=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev dpkg-dev
                cmake ninja-build g++ libssl-dev zip unzip)
# 32-bit Wine runs under qemu's user-mode emulator (the kernel runs no i386
# code); its preloader spares each start a minute of address probing.
WINE_PACKAGES=(wine wine64 wine32:i386 wine32-preloader:i386 qemu-user-static xvfb xauth python3)

ensure_packages() {  # build|all
    export DEBIAN_FRONTEND=noninteractive
    local update=0 missing=() wanted=("${BUILD_PACKAGES[@]}")
    [ "$1" = all ] && wanted+=("${WINE_PACKAGES[@]}")
    if [ "$1" = all ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386
        update=1
    fi
    # The toolkit's and libcrypto's source packages come from the deb-src
    # lines of the running suite.
    if [ -z "$(apt-cache showsrc wxwidgets3.2 2>/dev/null)" ]; then
        local suite
        suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$suite" | as_root tee /etc/apt/sources.list.d/vexl-deb-src.sources >/dev/null
        update=1
    fi
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ "$update" -eq 0 ] && [ ${#missing[@]} -eq 0 ] && return 0
    log "installing ${missing[*]:-(source lists only)}"
    as_root apt-get update -qq >/tmp/vexl-win-apt.log 2>&1
    [ ${#missing[@]} -eq 0 ] ||
        as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" \
            >>/tmp/vexl-win-apt.log 2>&1 || { cat /tmp/vexl-win-apt.log >&2; exit 1; }
}

# qemu-user-static does not register i386 on amd64 by itself. The flag F
# opens the emulator now, so the handler works in other mount namespaces;
# the registration is gone after a reboot, hence every run.
register_emulator() {
    mountpoint -q /proc/sys/fs/binfmt_misc ||
        as_root mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
        printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' |
            as_root tee /proc/sys/fs/binfmt_misc/register >/dev/null
    fi
    echo 1 | as_root tee /proc/sys/fs/binfmt_misc/qemu-i386 >/dev/null
}

# Runs a step and prints how long it took.
timed() {  # label command...
    local label=$1 start=$SECONDS rc=0
    shift
    "$@" || rc=$?
    log "$label: $((SECONDS - start)) s"
    return "$rc"
}

build_caches() {  # arch: the toolkit and libcrypto side by side
    local arch=$1 rc=0 pid
    JOBS=2 nice -n 10 cmake/wx-msw-build.sh "$arch" &
    pid=$!
    nice -n 10 cmake/openssl-mingw-build.sh "$arch" || rc=1
    wait "$pid" || rc=1
    return "$rc"
}

cross_build() {  # arch preset
    local arch=$1 preset=$2 dir=build-${2/windows/win}
    build_caches "$arch"
    if [ ! -f "$dir/build.ninja" ]; then
        local launcher=()
        command -v ccache >/dev/null &&
            launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
        cmake --preset "$preset" "${launcher[@]}" >/dev/null
    fi
    nice -n 10 cmake --build --preset "$preset" -- -j2
}

# The names a PE module exports, one a line, sorted.
exports_of() { i686-w64-mingw32-objdump -p "$1" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort; }
imports_of() { i686-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }

check_modules() {  # stage
    local stage=$1 plugin=$1/Plugins/VEXL-Zentrel-USB.m4pw failed=0
    local expected actual format
    local headers
    format=$(i686-w64-mingw32-objdump -f "$plugin" | sed -n 's/.*file format //p')
    # A PE header says DLL in its characteristics and PE32 in its optional
    # header's magic (objdump's file flags have no DYNAMIC for PE). Read
    # whole first: grep -q ending a pipe early fails it under pipefail.
    headers=$(i686-w64-mingw32-objdump -p "$plugin")
    if [ "$format" = pei-i386 ] && grep -q '^Magic[[:space:]]*010b' <<<"$headers" &&
        sed -n '/^Characteristics/,/^Time/p' <<<"$headers" | grep -qw DLL; then
        log "plug-in: PE32 DLL ($format)"
    else
        log "plug-in is not a PE32 DLL: $format"
        failed=1
    fi
    expected=$(sed -n 's/^VEXL_PLUGIN_ENTRY(\([A-Za-z0-9_]*\),.*/\1/p' Src/include/PluginEntryPoints.inc | sort)
    actual=$(exports_of "$plugin")
    if [ "$actual" = "$expected" ]; then
        log "exports: exactly the $(wc -l <<<"$actual") entry points: $(tr '\n' ' ' <<<"$actual")"
    else
        log "exports differ from the entry points:"
        diff <(echo "$expected") <(echo "$actual") >&2 || true
        failed=1
    fi
    local module dll
    for module in "$plugin" "$stage"/*.dll "$stage"/*.exe; do
        local foreign=()
        while read -r dll; do
            local name=${dll,,}
            name=${name%.dll}
            [[ " ${SYSTEM_DLLS[*]} " == *" $name "* || $name == api-ms-win-* ]] || foreign+=("$dll")
        done < <(imports_of "$module")
        if [ ${#foreign[@]} -eq 0 ]; then
            log "imports of $(basename "$module"): system DLLs only ($(imports_of "$module" | tr '\n' ' '))"
        else
            log "imports of $(basename "$module") that are not system DLLs: ${foreign[*]}"
            failed=1
        fi
    done
    log "plug-in size: $(stat -c %s "$plugin") bytes"
    return "$failed"
}

# What a user copies into the host's folder, and the install text.
make_package() {
    local dir=$ROOT/build-win/package
    rm -rf "$dir" "$PACKAGE" && mkdir -p "$dir/Plugins"
    cp "$STAGE/Plugins/VEXL-Zentrel-USB.m4pw" "$dir/Plugins/"
    # Users get the module without its symbols (the staged one keeps them).
    i686-w64-mingw32-strip "$dir/Plugins/VEXL-Zentrel-USB.m4pw"
    cp -r "$STAGE/Plugins/VEXL-Zentrel-USB" "$dir/Plugins/"
    # Windows line ends for Notepad.
    sed 's/$/\r/' cmake/package/INSTALL.txt >"$dir/INSTALL.txt"
    (cd "$dir" && zip -q -r -X "$PACKAGE" INSTALL.txt Plugins)
    log "package: $PACKAGE ($(stat -c %s "$PACKAGE") bytes):"
    unzip -l "$PACKAGE" | sed -n 's/^ *[0-9]\+ \+[0-9-]\+ [0-9:]\+ \+/    /p' >&2
}

# A fresh host tree: the host stand-in from the stage, the plug-in from the
# package as a user would unpack it.
host_tree() {  # dir
    local tree=$1
    rm -rf "$tree" && mkdir -p "$tree"
    cp "$STAGE/hostsim.exe" "$STAGE/Mach4Core.dll" "$tree/"
    cp -r "$STAGE/Profiles" "$tree/"
    unzip -q "$PACKAGE" -d "$tree"
}

# An ordinary win64 prefix: 32-bit programs run from its syswow64 through
# the emulator, Wine's own services stay native.
prepare_wine() {
    unset WINEARCH
    export WINEDEBUG=-all WINEPREFIX=$ROOT/build-win/wineprefix
    WINE=(wine)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        log "creating the Wine prefix $WINEPREFIX"
        WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i >/dev/null 2>&1 || true
        wineserver -w || true
    fi
}

with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else
        xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"; fi
}

# Runs hostsim.exe in a host tree with a job; its output in OUT/NAME.txt.
run_hostsim() {  # tree job name timeout
    local tree=$1 job=$2 name=$3 timeout=$4 rc=0
    cp "$job" "$tree/job.txt"
    (cd "$tree" && with_display "${WINE[@]}" ./hostsim.exe --job job.txt --timeout "$timeout") \
        >"$OUT/$name.txt" 2>"$OUT/$name.stderr" || rc=$?
    grep -E "^(> |JOB|PASS|FAIL|RESULT|-> )" "$OUT/$name.txt" | tail -n 60 >&2 || true
    log "hostsim.exe ended with $rc"
    return "$rc"
}

# 1. No board: load, init, the host's configuration end, clean-up, unload;
# the "no device" boxes answered by rule; the debug log and version report.
scenario_no_board() {
    local tree=$OUT/host-no-board rc=0
    host_tree "$tree"
    # The debug log to a file in the profile folder, at DEBUG level.
    sed -i 's/^Debug=3/Debug=4/; s/^DebugDevice=2/DebugDevice=1/' "$tree/Profiles/Default/Machine.ini"
    run_hostsim "$tree" tests/windows/no-board.job no-board 180 || rc=1
    local logfile=$tree/Profiles/Default/VEXL-Zentrel-USB.log
    local report=$tree/Profiles/Default/VEXLVersionInfo.txt
    [ -s "$logfile" ] && log "debug log written: $(wc -l <"$logfile") lines" || { log "no debug log"; rc=1; }
    [ -s "$report" ] && log "version report written: $(head -n 1 "$report" | tr -d '\r')" ||
        { log "no version report"; rc=1; }
    return "$rc"
}

# Starts the board stand-in on a pty and maps it to COM<com> for Wine; its
# control socket is reached through a TCP relay at 127.0.0.1:RELAY_PORT.
start_board() {  # com
    local com=$1
    BOARD_DIR=$OUT/board-COM$com
    rm -rf "$BOARD_DIR" && mkdir -p "$BOARD_DIR/ComPorts"
    "$ROOT/build/stage/boardsim" --com "$com" --serial 20265 --com-dir "$BOARD_DIR/ComPorts" \
        --control "$BOARD_DIR/board.sock" >"$BOARD_DIR/boardsim.log" 2>&1 &
    BOARD_PID=$!
    for _ in $(seq 100); do grep -q ready "$BOARD_DIR/boardsim.log" && break; sleep 0.1; done
    local pty
    pty=$(readlink -f "$BOARD_DIR/ComPorts/COM$com") || die "the board published no COM$com"
    python3 tests/windows/board-relay.py "$BOARD_DIR/board.sock" "$RELAY_PORT" \
        >"$BOARD_DIR/relay.log" 2>&1 &
    RELAY_PID=$!
    # Wine makes its COM devices from this key when its server starts (a
    # dosdevices link alone is replaced). The wineserver takes the pty as its
    # controlling terminal: it is stopped before the board goes.
    wine reg add 'HKLM\Software\Wine\Ports' /v "COM$com" /d "$pty" /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    for _ in $(seq 50); do grep -q relay "$BOARD_DIR/relay.log" && break; sleep 0.1; done
    log "COM$com is $pty for Wine; the board's control lines at 127.0.0.1:$RELAY_PORT"
}

stop_board() {
    wineserver -k 2>/dev/null || true
    kill "$RELAY_PID" "$BOARD_PID" 2>/dev/null || true
    wait "$RELAY_PID" "$BOARD_PID" 2>/dev/null || true
}

# Decodes a screenshot and says what it shows (tests/windows/check-shot.py).
check_shot() {  # png what
    python3 tests/windows/check-shot.py "$1" >&2 || { log "screenshot $1 does not show $2"; return 1; }
}

# 2. A board at the profile's fixed address.
scenario_board() {
    local tree=$OUT/host-board rc=0
    host_tree "$tree"
    mkdir -p "$tree/shots"
    printf '\r\n[VEXL-Zentrel-USB]\r\nDeviceAddress=COM%s\r\n' "$COM" >>"$tree/Profiles/Default/Machine.ini"
    sed "s/@BOARD@/127.0.0.1:$RELAY_PORT/g" tests/windows/with-board.job >"$OUT/with-board.job"
    start_board "$COM"
    run_hostsim "$tree" "$OUT/with-board.job" with-board 400 || rc=1
    python3 tests/windows/drop-on-cue.py "$BOARD_DIR/board.sock" --status >&2 || true
    stop_board
    local shot
    for shot in status-window config-dialog; do
        if [ -s "$tree/shots/$shot.png" ]; then
            cp "$tree/shots/$shot.png" "$OUT/$shot.png"
            check_shot "$OUT/$shot.png" "$shot" || rc=1
        else
            log "no screenshot $shot.png"
            rc=1
        fi
    done
    grep -h "UpdatePollingStats: " "$OUT/with-board.txt" | grep -v "period" | tail -n 2 >&2 || true
    return "$rc"
}

# Runs a Windows program of the stage against the board; the board drops its
# next reply when the program prints the cue. Passes on "RESULT: N passed, 0 failed".
run_against_board() {  # output program args...
    local output=$1 rc=0
    shift
    (cd "$STAGE" && "${WINE[@]}" "$@") 2>"$output.stderr" |
        python3 "$ROOT/tests/windows/drop-on-cue.py" "$BOARD_DIR/board.sock" >"$output" || rc=$?
    grep -E "^(FAIL|RESULT|timer:|second open)" "$output" >&2 || true
    grep -q "^RESULT: [0-9]* passed, 0 failed" "$output" || rc=1
    return "$rc"
}

# 3. The platform layer alone with the 15 ms timer's figures over 20 s, then
# the link through the device layer with a dropped reply recovered.
scenario_timer_link() {
    local rc=0
    start_board "$COM"
    run_against_board "$OUT/serial-probe.txt" ./windows_serial_probe.exe "COM$COM" \
        --timer-seconds 20 || rc=1
    run_against_board "$OUT/link.txt" ./windows_link_test.exe "COM$COM" --poll-seconds 5 || rc=1
    stop_board
    return "$rc"
}

# The board stand-in is a Linux program.
build_board() {
    [ -f build/build.ninja ] || cmake --preset default >/dev/null
    nice -n 10 cmake --build --preset default --target boardsim -- -j2 >/dev/null
}

main() {
    local start=$SECONDS
    ensure_packages all
    register_emulator
    mkdir -p build-win
    timed "32-bit cross build (toolkit and libcrypto cached after the first run)" \
        cross_build i686 windows
    local checks=PASS
    check_modules "$STAGE" || checks=FAIL
    make_package
    timed "the board stand-in (Linux)" build_board
    prepare_wine
    mkdir -p "$OUT"
    local s1=PASS s2=PASS s3=PASS
    timed "scenario 1" scenario_no_board || s1=FAIL
    timed "scenario 2" scenario_board || s2=FAIL
    timed "scenario 3" scenario_timer_link || s3=FAIL
    {
        echo "== Windows summary (32-bit under Wine through qemu-i386) =="
        echo "exports and imports of the modules:     $checks"
        echo "1. no board (load, init, boxes, logs):  $s1   $OUT/no-board.txt"
        echo "2. board at DeviceAddress=COM$COM:         $s2   $OUT/with-board.txt, $OUT/*.png"
        echo "3. timer and link:                      $s3   $(grep -h '^timer:' "$OUT/serial-probe.txt" 2>/dev/null || echo 'no timer figures')"
        echo "package: $PACKAGE ($(stat -c %s "$PACKAGE") bytes)"
        echo "plug-in: $STAGE/Plugins/VEXL-Zentrel-USB.m4pw ($(stat -c %s "$STAGE/Plugins/VEXL-Zentrel-USB.m4pw") bytes)"
        echo "time: $((SECONDS - start)) s"
    } | tee "$OUT/summary.txt"
    [ "$checks$s1$s2$s3" = PASSPASSPASSPASS ]
}

case "${1:-}" in
    caches)
        ensure_packages build
        build_caches i686
        ;;
    build)
        ensure_packages build
        cross_build i686 windows
        check_modules "$STAGE"
        make_package
        ;;
    "") main ;;
    *) sed -n '2,19p' "$0"; exit 2 ;;
esac
