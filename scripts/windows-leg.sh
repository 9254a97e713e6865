#!/usr/bin/env bash
# The Windows leg of the tests: cross-builds plcwire.dll and the Windows test programs with
# the mingw-w64 toolchain and runs them under Wine in a private prefix, for 32-bit Windows
# (i686, stdcall, wine32) or 64-bit Windows (x86-64, wine64).
#
#   scripts/windows-leg.sh [NATIVE_PLCWIRE_SIM]
#
# PLCWIRE_WINDOWS_ARCH (i686, the default, or x86_64) chooses the width.
# NATIVE_PLCWIRE_SIM (or $PLCWIRE_SIM) is the native simulator that the Windows integration
# tests talk to over loopback; it is needed only when tests/integration has sources.
# BUILD_DIR (default build/win32, or build/win64 for x86_64) is the cross build folder.
#
# Steps, each one failing the leg when it fails:
#   1. install the cross compiler and Wine when missing (as root)
#   2. configure and build plcwire.dll, plcwire.exe, plcwire-sim.exe, win_exports_test.exe,
#      win_platform_test.exe, win_c_host.exe and, when tests/integration has sources,
#      integration_tests.exe
#   3. the DLL's export table is exactly the header's names (tests/check_exports.sh)
#   4. the DLL imports only system DLLs: no runtime DLL has to ship beside it
#   5. win_exports_test.exe loads the DLL beside it and checks every export
#   6. win_platform_test.exe, with a COM port bound to a native echoing pseudo-terminal
#   7. win_c_host.exe, a C host built from the shipped header and the import library,
#      reads and writes the native simulator, and so does plcwire.exe
#   7b. plcwire-sim.exe serves every network family under Wine (control port and direct
#      flags) to the native plcwire beside NATIVE_PLCWIRE_SIM, and refuses pseudo-terminals
#   8. integration_tests.exe against the native simulator (tests/run_with_sim.sh), with
#      COM20..COM29 of the prefix wired to $PLCWIRE_WINE_COM_DIR/com<n> for native peers
# Exits nonzero when any step fails; the last line counts passed and failed steps.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

arch=${PLCWIRE_WINDOWS_ARCH:-i686}
case $arch in
i686)
    build=${BUILD_DIR:-build/win32}
    wine_cmd=(wine)
    ;;
x86_64)
    build=${BUILD_DIR:-build/win64}
    # Debian's wine launcher takes the 32-bit loader when both are installed.
    wine_cmd=(/usr/lib/wine/wine64)
    export WINELOADER=/usr/lib/wine/wine64
    ;;
*)
    echo "windows-leg: PLCWIRE_WINDOWS_ARCH is i686 or x86_64, not '$arch'" >&2
    exit 2
    ;;
esac
toolchain=$root/cmake/mingw-$arch.cmake
export OBJDUMP=$arch-w64-mingw32-objdump
sim=${1:-${PLCWIRE_SIM:-}}
jobs=$(nproc 2>/dev/null || echo 2)
wine_limit=${PLCWIRE_WINE_TIMEOUT:-900}  # seconds for one program under Wine

passed=0
failed=0
step() {
    local name=$1
    shift
    echo "--- windows: $name"
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "--- windows: $name FAILED"
        failed=$((failed + 1))
    fi
}
finish() {
    echo "windows leg ($arch): $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit $?
}

# ---- 1. tools ----
install_tools() {
    local want=() pkg
    if [ "$arch" = i686 ]; then
        command -v i686-w64-mingw32-g++-posix >/dev/null || want+=(g++-mingw-w64-i686-posix)
        dpkg -s wine32:i386 >/dev/null 2>&1 || want+=(wine32:i386)
    else
        command -v x86_64-w64-mingw32-g++-posix >/dev/null || want+=(g++-mingw-w64-x86-64-posix)
        [ -x /usr/lib/wine/wine64 ] || want+=(wine64)
    fi
    command -v wine >/dev/null || want+=(wine)
    command -v cmake >/dev/null || want+=(cmake)
    command -v ninja >/dev/null || want+=(ninja-build)
    command -v g++ >/dev/null || want+=(g++)
    [ -f /usr/src/googletest/CMakeLists.txt ] || want+=(googletest)
    [ ${#want[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "windows-leg: missing ${want[*]}; run as root to install them" >&2
        return 1
    fi
    for pkg in "${want[@]}"; do
        case $pkg in *:i386) dpkg --add-architecture i386 ;; esac
    done
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${want[@]}"
}
step "tools" install_tools || true
[ "$failed" -eq 0 ] || finish

# ---- 2. build ----
integration=no
compgen -G "tests/integration/*.cpp" >/dev/null && integration=yes
targets=(plcwire plcwire-cli plcwire-sim win_exports_test win_platform_test win_c_host)
[ $integration = yes ] && targets+=(integration_tests)

cross_build() {
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null &&
        cmake --build "$build" -j "$jobs" --target "${targets[@]}"
}
step "build (${targets[*]})" cross_build
[ "$failed" -eq 0 ] || finish
dll=$build/plcwire.dll
tests=$build/tests

# ---- 3. export table ----
step "export table" tests/check_exports.sh windows include/plcwire.h "$dll"

# ---- 4. imports ----
# DLLs every Windows installation has; anything else (libgcc_s, libstdc++, libwinpthread)
# would have to ship beside plcwire.dll.
system_imports() {
    local name bad=0
    local allowed=" kernel32.dll ws2_32.dll iphlpapi.dll winmm.dll msvcrt.dll advapi32.dll
                    user32.dll ntdll.dll shell32.dll version.dll "
    while read -r name; do
        case "$allowed" in
        *" ${name,,} "*) echo "imports $name" ;;
        *) echo "imports $name: not a system DLL" >&2; bad=1 ;;
        esac
    done < <("$OBJDUMP" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p')
    return $bad
}
step "system imports only" system_imports

# ---- Wine ----
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/plcwire-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo_pid=
# The prefix's server inherits the standard error of the first Wine program; it goes to a
# file so that the server's own messages do not flood the test output.
server_log=$WINEPREFIX.server.log
cleanup() {
    [ -n "$echo_pid" ] && kill "$echo_pid" 2>/dev/null && wait "$echo_pid" 2>/dev/null
    # The server ends a few seconds after its last program; stop it only if it lingers.
    timeout 30 wineserver -w 2>/dev/null || wineserver -k 2>/dev/null
    rm -rf "$WINEPREFIX" "$server_log" "$WINEPREFIX.com" "$WINEPREFIX.c_host.out"
}
trap cleanup EXIT

# The first start of a prefix takes about ten seconds; it is made once, before the tests.
make_prefix() {
    timeout 300 "${wine_cmd[@]}" wineboot -i 2>"$server_log" && return 0
    cat "$server_log" >&2
    return 1
}
step "wine prefix" make_prefix

cp "$dll" "$tests/" || failed=$((failed + 1))
run_wine() { (cd "$tests" && timeout "$wine_limit" "${wine_cmd[@]}" "$@"); }

# ---- 5. exports ----
step "win_exports_test.exe" run_wine ./win_exports_test.exe

# ---- 6. platform ----
# COM port 9 of the prefix is a pseudo-terminal whose far end echoes every byte.
echo_com=9
platform_test() {
    local ready
    g++ -std=c++20 -O1 -o "$build/pty_echo" tests/windows/pty_echo.cpp || return 1
    coproc ECHO { exec "$build/pty_echo"; }
    echo_pid=$ECHO_PID
    if ! IFS= read -r -t 30 ready <&"${ECHO[0]}" || [ "${ready%% *}" != ready ]; then
        echo "windows-leg: pty_echo printed no ready line" >&2
        return 1
    fi
    scripts/wine-com.sh link "$echo_com" "${ready#ready }" || return 1
    PLCWIRE_TEST_ECHO_COM=$echo_com run_wine ./win_platform_test.exe
    local status=$?
    kill "$echo_pid" 2>/dev/null
    wait "$echo_pid" 2>/dev/null
    echo_pid=
    scripts/wine-com.sh unlink "$echo_com"
    return $status
}
step "win_platform_test.exe" platform_test

# ---- 7. a C host ----
# tools/examples/write_read.c as a user builds it for Windows: the shipped header and the
# import library, against a native MC 3E simulator.
c_host_test() {
    local ready port status sim_pid
    if [ -z "$sim" ] || [ ! -x "$sim" ]; then
        echo "windows-leg: the C host needs the native plcwire-sim" >&2
        return 1
    fi
    coproc CSIM { exec "$sim" --family mc --frame 3e --code binary --udp --port 0; }
    sim_pid=$CSIM_PID
    if ! IFS= read -r -t 30 ready <&"${CSIM[0]}"; then
        kill "$sim_pid" 2>/dev/null
        return 1
    fi
    port=${ready#ready port=}
    run_wine ./win_c_host.exe 127.0.0.1 "$port" | tr -d '\r' >"$WINEPREFIX.c_host.out"
    status=$?
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    cat "$WINEPREFIX.c_host.out"
    [ $status -eq 0 ] && [ "$(cat "$WINEPREFIX.c_host.out")" = "$(printf 'D100 = 1234\nD101 = 5678\nD102 = 9012')" ]
}
step "win_c_host.exe against the native simulator" c_host_test

# plcwire.exe, the command-line host for Windows, writes and reads the native simulator.
cli_test() {
    local ready port out sim_pid status=0
    [ -x "$sim" ] || return 1
    cp "$build/plcwire.exe" "$tests/" || return 1
    coproc CLISIM { exec "$sim" --family mc --frame 3e --code binary --udp --port 0; }
    sim_pid=$CLISIM_PID
    IFS= read -r -t 30 ready <&"${CLISIM[0]}" || { kill "$sim_pid"; return 1; }
    port=${ready#ready port=}
    out=$(run_wine ./plcwire.exe --version | tr -d '\r')
    echo "$out"
    [ "$out" = "plcwire $(sed -n 's/^project(plcwire VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] || status=1
    run_wine ./plcwire.exe --ip 127.0.0.1 --port "$port" write D100 7 65535 || status=1
    out=$(run_wine ./plcwire.exe --ip 127.0.0.1 --port "$port" --json read D100 2 | tr -d '\r')
    echo "$out"
    case $out in *'"value":7}'*'"value":65535}'*) ;; *) status=1 ;; esac
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    return $status
}
step "plcwire.exe against the native simulator" cli_test

# plcwire-sim.exe under Wine, read and written over loopback by the native plcwire (and
# once by plcwire.exe): every network family through the control port, one simulator from
# the direct flags, and the refusal of pseudo-terminals, which Windows does not have.
sim_exe_test() {
    local cli out ready port reply id ctl status=0 sim_pid row new flags device name
    cli=$(dirname "$sim")/plcwire
    if [ ! -x "$cli" ]; then
        echo "windows-leg: plcwire-sim.exe is read by the native plcwire beside $sim" >&2
        return 1
    fi
    cp "$build/plcwire-sim.exe" "$build/plcwire.exe" "$tests/" || return 1
    sim_fail() { echo "windows-leg: plcwire-sim.exe: $*" >&2; status=1; }
    # Ctrl+C (SIGINT under Wine) stops the simulator cleanly, every instance with it.
    sim_stop() { # PID
        local waited=0
        kill -INT "$1" 2>/dev/null
        while kill -0 "$1" 2>/dev/null && [ $waited -lt 60 ]; do
            sleep 0.5
            waited=$((waited + 1))
        done
        if kill -0 "$1" 2>/dev/null; then
            kill -KILL "$1" 2>/dev/null
            wait "$1" 2>/dev/null
            sim_fail "still running 30 s after Ctrl+C"
            return
        fi
        wait "$1" || sim_fail "stopped by Ctrl+C with status $?"
    }

    out=$(run_wine ./plcwire-sim.exe --version | tr -d '\r')
    echo "$out"
    [ "$out" = "plcwire-sim $(sed -n 's/^project(plcwire VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
        sim_fail "--version said '$out'"
    run_wine ./plcwire-sim.exe --help | grep -q -- '--pty) need' || sim_fail "--help says nothing of --pty"
    out=$(run_wine ./plcwire-sim.exe --family mc-serial --frame 1c --format 1 --pty 2>&1)
    [ $? -eq 1 ] && [[ $out == *pseudo-terminal* ]] || sim_fail "--pty gave '$out'"

    coproc WINSIM { cd "$tests" && exec timeout "$wine_limit" "${wine_cmd[@]}" ./plcwire-sim.exe --control 0; }
    sim_pid=$WINSIM_PID
    if ! IFS= read -r -t 120 ready <&"${WINSIM[0]}" || [[ $ready != "ready control="* ]]; then
        kill "$sim_pid" 2>/dev/null
        sim_fail "no ready line from --control 0 ('${ready:-}')"
        return 1
    fi
    exec {ctl}<>"/dev/tcp/127.0.0.1/${ready#ready control=}"
    ctl_line() { # LINE: sends it, the reply goes to $reply
        printf '%s\n' "$1" >&"$ctl"
        IFS= read -r -t 60 reply <&"$ctl" || reply="(no reply)"
        reply=${reply%$'\r'}
    }
    # new-arguments | flags of plcwire | device | the device in the simulator's memory words
    for row in "mc 3e binary tcp|--protocol 3e --binary --tcp|D100|D 100" \
        "mc 3e binary udp|--protocol 3e --binary --udp|D100|D 100" \
        "mc 1e binary tcp|--protocol 1e --binary --tcp|D100|D 100" \
        "mc 4e ascii udp|--protocol 4e --ascii --udp|D100|D 100" \
        "kv-mc 3e binary tcp|--protocol kv-mc3e --binary --tcp|DM100|DM 100" \
        "fins udp|--protocol fins --udp|D100|D 100" \
        "fins tcp|--protocol fins --tcp|D100|D 100" \
        "fa3 binary tcp|--protocol fa3 --binary --tcp|D100|D 100" \
        "fa3 ascii udp|--protocol fa3 --ascii --udp|D100|D 100" \
        "kv udp|--protocol kv-link --udp|DM100|DM 100" \
        "kv tcp|--protocol kv-link --tcp|DM100|DM 100"; do
        IFS='|' read -r new flags device name <<<"$row"
        ctl_line "new $new"
        read -r out id port <<<"$reply"
        if [ "$out" != ok ]; then
            sim_fail "new $new: $reply"
            continue
        fi
        # shellcheck disable=SC2086
        "$cli" --ip 127.0.0.1 --port "$port" $flags write "$device" 7 65535 >/dev/null ||
            sim_fail "$new: plcwire write failed"
        # shellcheck disable=SC2086
        out=$("$cli" --ip 127.0.0.1 --port "$port" $flags --json read "$device" 2)
        case $out in *'"value":7}'*'"value":65535}'*) ;; *) sim_fail "$new: plcwire read '$out'" ;; esac
        ctl_line "mem $id read $name 2"
        [ "$reply" = "ok 7 65535" ] || sim_fail "$new: the simulator holds '$reply'"
        echo "plcwire-sim.exe $new: written, read back and held"
        [[ $new == "mc 3e binary "* ]] || continue
        # The timed path of the transport faults: an answer held back 300 ms still arrives.
        ctl_line "fault $id late 300 once"
        # shellcheck disable=SC2086
        out=$("$cli" --ip 127.0.0.1 --port "$port" $flags --timeout 5000 --json read "$device" 1)
        case $out in *'"value":7}'*) ;; *) sim_fail "$new: read behind a late answer '$out'" ;; esac
        ctl_line "faults $id"
        [[ $reply == *" late_300" ]] || sim_fail "$new: faults gave '$reply'"
        if [ "$new" = "mc 3e binary udp" ]; then
            out=$(run_wine ./plcwire.exe --ip 127.0.0.1 --port "$port" --json read D100 2 | tr -d '\r')
            case $out in *'"value":7}'*'"value":65535}'*) ;; *) sim_fail "plcwire.exe read '$out'" ;; esac
        fi
    done
    ctl_line "new mc-serial 1c 1 pty"
    [[ $reply == "error "*pseudo-terminal* ]] || sim_fail "new ... pty said '$reply'"
    ctl_line "quit"
    exec {ctl}>&-
    sim_stop "$sim_pid"

    # Direct flags: one FINS simulator over UDP.
    coproc WINSIM1 { cd "$tests" && exec timeout "$wine_limit" "${wine_cmd[@]}" ./plcwire-sim.exe --family fins --udp --port 0; }
    sim_pid=$WINSIM1_PID
    if IFS= read -r -t 120 ready <&"${WINSIM1[0]}" && [[ $ready == "ready port="* ]]; then
        port=${ready#ready port=}
        "$cli" --ip 127.0.0.1 --port "$port" --protocol fins --udp write D200 4660 >/dev/null &&
            out=$("$cli" --ip 127.0.0.1 --port "$port" --protocol fins --udp --json read D200 1)
        case $out in *'"value":4660}'*) echo "plcwire-sim.exe --family fins --udp: written and read back" ;;
        *) sim_fail "direct fins read '$out'" ;; esac
    else
        sim_fail "no ready line from --family fins --udp ('${ready:-}')"
    fi
    sim_stop "$sim_pid"
    return $status
}
step "plcwire-sim.exe under Wine" sim_exe_test

# ---- 8. integration ----
# COM20 to COM29 of the prefix point into PLCWIRE_WINE_COM_DIR: a native peer that makes a
# pseudo-terminal for COM n links it there as com<n> (see scripts/wine-com.sh), and the
# Windows program then opens it as COM n.
export PLCWIRE_WINE_COM_DIR=$WINEPREFIX.com
export PLCWIRE_WINE_COM_FIRST=20 PLCWIRE_WINE_COM_LAST=29
if [ $integration = yes ]; then
    step "COM ports for native peers" scripts/wine-com.sh wire "$PLCWIRE_WINE_COM_DIR" \
        "$PLCWIRE_WINE_COM_FIRST" "$PLCWIRE_WINE_COM_LAST"
    integration_test() {
        if [ -z "$sim" ] || [ ! -x "$sim" ]; then
            echo "windows-leg: the integration tests need the native plcwire-sim" \
                "(argument or PLCWIRE_SIM; got '${sim}')" >&2
            return 1
        fi
        local simPath
        simPath=$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")
        (cd "$tests" && timeout "$wine_limit" "$root/tests/run_with_sim.sh" "$simPath" \
            "${wine_cmd[@]}" ./integration_tests.exe)
    }
    step "integration_tests.exe" integration_test
fi

finish
