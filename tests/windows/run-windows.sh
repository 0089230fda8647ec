#!/usr/bin/env bash
# ./run windows: the Windows build of the plug-in, its core and hostsim,
# cross-built with mingw-w64, checked, and run under Wine.
#   1. installs what is missing (mingw-w64, Wine, the i386 architecture and
#      source packages for the toolkit and libcrypto);
#   2. builds wxWidgets for MSW and libcrypto once (cached in ~/.cache/vexl);
#   3. cross-builds the 32-bit product into build-win/stage/;
#   4. checks the plug-in's exports (exactly the nine entry points) and every
#      module's imports (system DLLs only);
#   5. runs the Windows scenarios under Wine: hostsim.exe with the plug-in and
#      no board, then the link test against the board stand-in.
# A kernel without 32-bit support (ia32 emulation off) cannot run 32-bit Wine:
# then the scenarios run on the 64-bit build of the same sources
# (build-win64/stage/) under 64-bit Wine, and this is said in the output.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
OUT=$ROOT/build-win/wine-run
SYSTEM_DLLS=(kernel32 user32 gdi32 comdlg32 winspool.drv advapi32 shell32 ole32 oleaut32
             comctl32 ws2_32 winmm msvcrt shlwapi version rpcrt4 oleacc uxtheme imm32
             crypt32 bcrypt gdiplus msimg32 usp10 dwmapi uuid winhttp)

log() { printf '[windows] %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

ensure_packages() {
    export DEBIAN_FRONTEND=noninteractive
    local update=0 missing=()
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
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
    for p in g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
             wine wine32:i386 wine64 dpkg-dev xvfb xauth python3 cmake ninja-build; do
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

# Runs a step and prints how long it took.
timed() {  # label command...
    local label=$1 start=$SECONDS
    shift
    "$@"
    log "$label: $((SECONDS - start)) s"
}

cross_build() {  # arch preset
    local arch=$1 preset=$2 dir=build-${2/windows/win}
    JOBS=2 nice -n 19 cmake/wx-msw-build.sh "$arch"
    nice -n 19 cmake/openssl-mingw-build.sh "$arch"
    [ -f "$dir/build.ninja" ] || cmake --preset "$preset" >/dev/null
    nice -n 19 cmake --build --preset "$preset" -- -j2
}

# The names a PE module exports, one a line, sorted.
exports_of() { i686-w64-mingw32-objdump -p "$1" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort; }
imports_of() { i686-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }

check_modules() {  # stage
    local stage=$1 plugin=$1/Plugins/VEXL-Zentrel-USB.m4pw failed=0
    local expected actual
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

# Wine that can run what the stage holds: 32-bit needs a kernel that runs
# 32-bit programs.
choose_wine() {
    if /usr/lib/wine/wine --version >/dev/null 2>&1; then
        WINE_STAGE=$ROOT/build-win/stage WINE=(/usr/lib/wine/wine) WINEARCH=win32
        export WINESERVER=/usr/lib/wine/wineserver32
    else
        log "this kernel cannot run 32-bit programs (ia32 emulation off): 32-bit Wine cannot start"
        log "the Wine scenarios run the 64-bit build of the same sources under 64-bit Wine"
        WINE_STAGE=$ROOT/build-win64/stage WINE=(/usr/lib/wine/wine64) WINEARCH=win64
        export WINESERVER=/usr/lib/wine/wineserver64
    fi
    export WINEARCH WINELOADER=${WINE[0]} WINEDEBUG=-all
    export WINEPREFIX=$ROOT/build-win/wineprefix-$WINEARCH
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        log "creating the Wine prefix $WINEPREFIX"
        WINEDLLOVERRIDES="mscoree,mshtml=" "${WINE[@]}" wineboot -i >/dev/null 2>&1 || true
        "$WINESERVER" -w || true
    fi
}

with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

# hostsim.exe loads the plug-in with no board: its boxes answered through the
# unattended seam, the debug log and version report written, a clean unload.
scenario_no_board() {
    local tree=$OUT/host
    rm -rf "$tree" && mkdir -p "$tree"
    cp -r "$WINE_STAGE"/. "$tree"/
    rm -f "$tree"/windows_*.exe
    # The debug log to a file in the profile folder, at DEBUG level.
    sed -i 's/^Debug=3/Debug=4/; s/^DebugDevice=2/DebugDevice=1/' "$tree/Profiles/Default/Machine.ini"
    cp tests/windows/no-board.job "$tree/"
    local rc=0
    (cd "$tree" && with_display "${WINE[@]}" ./hostsim.exe --job no-board.job --timeout 120) \
        >"$OUT/no-board.txt" 2>&1 || rc=$?
    grep -E "^(> |hostsim|JOB|PASS|FAIL|  )" "$OUT/no-board.txt" | tail -n 40 >&2 || true
    local logfile=$tree/Profiles/Default/VEXL-Zentrel-USB.log report=$tree/Profiles/Default/VEXLVersionInfo.txt
    [ -s "$logfile" ] && log "debug log written: $(wc -l <"$logfile") lines" || { log "no debug log"; rc=1; }
    [ -s "$report" ] && log "version report written: $(head -n 1 "$report")" || { log "no version report"; rc=1; }
    return "$rc"
}

# Starts the board stand-in on COM<com> and maps that port for Wine; the
# board's control socket is $BOARD_DIR/board.sock.
start_board() {  # com
    local com=$1
    BOARD_DIR=$OUT/board-COM$com
    rm -rf "$BOARD_DIR" && mkdir -p "$BOARD_DIR/ComPorts"
    "$ROOT/build/stage/boardsim" --com "$com" --serial 20265 --com-dir "$BOARD_DIR/ComPorts" \
        --control "$BOARD_DIR/board.sock" >"$BOARD_DIR/boardsim.log" 2>&1 &
    BOARD_PID=$!
    for _ in $(seq 50); do grep -q ready "$BOARD_DIR/boardsim.log" && break; sleep 0.1; done
    local pty
    pty=$(readlink -f "$BOARD_DIR/ComPorts/COM$com") || die "the board published no COM$com"
    # Wine makes its COM devices from this key when its server starts (a
    # dosdevices link alone is replaced).
    "${WINE[@]}" reg add 'HKLM\Software\Wine\Ports' /v "COM$com" /d "$pty" /f >/dev/null 2>&1
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    log "COM$com is $pty for Wine"
}

stop_board() { kill "$BOARD_PID" 2>/dev/null; wait "$BOARD_PID" 2>/dev/null || true; }

# Runs a Windows program of the stage against the board; the board drops its
# next reply when the program prints the cue. Passes on "RESULT: N passed, 0 failed".
run_against_board() {  # output program args...
    local output=$1 rc=0
    shift
    (cd "$WINE_STAGE" && "${WINE[@]}" "$@") 2>"$output.stderr" |
        python3 "$ROOT/tests/windows/drop-on-cue.py" "$BOARD_DIR/board.sock" | tee "$output" >&2 || rc=$?
    grep -q "^RESULT: [0-9]* passed, 0 failed" "$output" || rc=1
    return "$rc"
}

# The platform layer alone, then the link test through the device layer.
scenario_link() {
    local com=5 rc=0
    start_board "$com"
    run_against_board "$OUT/serial-probe.txt" ./windows_serial_probe.exe "COM$com" || rc=1
    run_against_board "$OUT/link.txt" ./windows_link_test.exe "COM$com" --poll-seconds 5 || rc=1
    python3 "$ROOT/tests/windows/drop-on-cue.py" "$BOARD_DIR/board.sock" --status >&2 || true
    stop_board
    return "$rc"
}

main() {
    ensure_packages
    mkdir -p build-win
    timed "32-bit cross build (toolkit and libcrypto cached after the first run)" \
        cross_build i686 windows
    check_modules build-win/stage
    # The board stand-in is a Linux program.
    [ -f build/build.ninja ] || cmake --preset default >/dev/null
    nice -n 19 cmake --build --preset default --target boardsim -- -j2 >/dev/null
    choose_wine
    [ "$WINEARCH" = win64 ] && timed "64-bit cross build" cross_build x86_64 windows64
    mkdir -p "$OUT"
    local failed=0
    scenario_no_board || { log "the no-board scenario FAILED (see $OUT/no-board.txt)"; failed=1; }
    scenario_link || { log "the link scenario FAILED (see $OUT/link.txt)"; failed=1; }
    [ "$failed" -eq 0 ] && log "all Windows checks passed"
    return "$failed"
}

main "$@"
