#!/usr/bin/env bash
# plcwire as its users consume it: installed with `cmake --install`, then used by a CMake
# find_package consumer, a pkg-config consumer, an add_subdirectory consumer and a
# FetchContent consumer, each of which reads two words from plcwire-sim; the installed
# programs run from the prefix; the Debian package holds the same files; and the project
# configures without GoogleTest.
#
#   run_consumers.sh SOURCE_DIR BUILD_DIR
#
# BUILD_DIR is a configured and built plcwire tree. Each check prints its name and
# "ok" or "FAILED"; the last line counts them.
set -uo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/plcwire-consumers.XXXXXX")
prefix=$work/prefix
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@" >"$work/out" 2>&1; then
        echo "$name: ok"
        passed=$((passed + 1))
    else
        echo "$name: FAILED"
        sed 's/^/    /' "$work/out"
        failed=$((failed + 1))
    fi
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit $?
}

# ---- the install ----
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; failed=1; finish; }
libdir=$(sed -n 's|^libdir=${prefix}/||p' "$prefix"/lib*/pkgconfig/plcwire.pc 2>/dev/null |
    head -n 1)
[ -n "$libdir" ] || libdir=lib

installed_files() {
    local f missing=0
    for f in include/plcwire.h include/plcwire_result_codes.h include/plcwire_devices.h bin/plcwire bin/plcwire-sim \
        "$libdir/libplcwire.so.0.1.0" "$libdir/cmake/plcwire/plcwireConfig.cmake" \
        "$libdir/cmake/plcwire/plcwireConfigVersion.cmake" \
        "$libdir/cmake/plcwire/plcwireTargets.cmake" "$libdir/pkgconfig/plcwire.pc" \
        share/man/man1/plcwire.1 share/man/man1/plcwire-sim.1 share/man/man3/plcwire.3; do
        [ -f "$prefix/$f" ] || { echo "missing $f"; missing=1; }
    done
    # The development link and the SONAME link point down to the real file.
    [ "$(readlink "$prefix/$libdir/libplcwire.so")" = libplcwire.so.0 ] ||
        { echo "libplcwire.so is not a link to libplcwire.so.0"; missing=1; }
    [ "$(readlink "$prefix/$libdir/libplcwire.so.0")" = libplcwire.so.0.1.0 ] ||
        { echo "libplcwire.so.0 is not a link to libplcwire.so.0.1.0"; missing=1; }
    objdump -p "$prefix/$libdir/libplcwire.so.0.1.0" | grep 'SONAME *libplcwire.so.0' ||
        { echo "no SONAME libplcwire.so.0"; missing=1; }
    return $missing
}
check "install gives header, library with links, programs, package config, plcwire.pc" \
    installed_files

# ---- a simulator with two known words ----
printf 'D 100 11 22\n' >"$work/seed"
coproc SIM { exec "$prefix/bin/plcwire-sim" --family mc --frame 3e --code binary --udp \
    --port 0 --seed "$work/seed"; }
sim_pid=$SIM_PID
port=
if IFS= read -r -t 30 line <&"${SIM[0]}"; then port=${line#ready port=}; fi
case $port in '' | *[!0-9]*) echo "plcwire-sim printed no ready line: '$line'"; failed=1; finish ;; esac
expected="plcwire 0.1.0: D100=11 D101=22"

reads() { # PROGRAM: prints the two words the simulator holds
    local out
    out=$("$1" 127.0.0.1 "$port") || return 1
    echo "$out"
    [ "$out" = "$expected" ]
}

installed_programs() {
    "$prefix/bin/plcwire" --version | grep -x 'plcwire 0.1.0' || return 1
    "$prefix/bin/plcwire-sim" --version | grep -x 'plcwire-sim 0.1.0' || return 1
    # The installed CLI finds the installed library through its run path.
    env -u LD_LIBRARY_PATH "$prefix/bin/plcwire" --json --ip 127.0.0.1 --port "$port" \
        read D100 2 | grep '"value":22'
}
check "installed plcwire and plcwire-sim run from the prefix" installed_programs

find_package_consumer() {
    cmake -S "$src/tests/consumers/find_package" -B "$work/fp" -G Ninja \
        -DCMAKE_PREFIX_PATH="$prefix" &&
        cmake --build "$work/fp" && reads "$work/fp/read_words"
}
check "find_package(plcwire) consumer reads from plcwire-sim" find_package_consumer

pkg_config_consumer() {
    local flags
    flags=$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs plcwire) &&
        PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --exact-version 0.1.0 plcwire &&
        cc -Wall -Werror -o "$work/pc_read_words" "$src/tests/consumers/read_words.c" $flags \
            -Wl,-rpath,"$prefix/$libdir" &&
        reads "$work/pc_read_words"
}
check "pkg-config consumer reads from plcwire-sim" pkg_config_consumer

subdirectory_consumer() {
    cmake -S "$src/tests/consumers/subdirectory" -B "$work/sub" -G Ninja \
        -DPLCWIRE_SOURCE_DIR="$src" -DCMAKE_BUILD_TYPE=Release &&
        # Inside another project plcwire builds no tests of its own.
        ! grep -q '^PLCWIRE_TESTS:BOOL=ON' "$work/sub/CMakeCache.txt" &&
        cmake --build "$work/sub" -j "${PLCWIRE_JOBS:-4}" --target read_words &&
        reads "$work/sub/read_words"
}
check "add_subdirectory consumer reads from plcwire-sim" subdirectory_consumer

fetchcontent_consumer() {
    cmake -S "$src/tests/consumers/fetchcontent" -B "$work/fetch" -G Ninja \
        -DPLCWIRE_SOURCE_DIR="$src" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$work/fetch" -j "${PLCWIRE_JOBS:-4}" --target read_words &&
        reads "$work/fetch/read_words"
}
check "FetchContent consumer reads from plcwire-sim" fetchcontent_consumer

without_googletest() {
    cmake -S "$src" -B "$work/nogtest" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON &&
        grep -q '^PLCWIRE_TESTS:BOOL=OFF' "$work/nogtest/CMakeCache.txt"
}
check "configuring without GoogleTest succeeds with the tests off" without_googletest

debian_package() {
    local deb
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb") || return 1
    deb=$(ls "$work"/deb/plcwire_0.1.0_*.deb) || return 1
    dpkg-deb -c "$deb" >"$work/deb.list" || return 1
    local f
    for f in ./usr/include/plcwire.h ./usr/bin/plcwire ./usr/bin/plcwire-sim \
        /libplcwire.so.0.1.0 /plcwire.pc /plcwireConfig.cmake ./usr/share/man/man3/plcwire.3; do
        grep -q -- "$f" "$work/deb.list" || { echo "the package lacks $f"; return 1; }
    done
    dpkg-deb -f "$deb" Version | grep -x 0.1.0
}
check "cpack builds a Debian package of the install" debian_package

finish
