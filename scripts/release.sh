#!/usr/bin/env bash
# Builds the Windows release archive of plcwire:
#
#   scripts/release.sh [OUT_DIR]        (default out/)
#
# gives OUT_DIR/plcwire-VERSION-windows.zip with
#   x86/  plcwire.dll (32-bit, stdcall), libplcwire.dll.a (import library for the header's
#         decorated stdcall names), plcwire.def, plcwire.exe (the command-line host)
#   x64/  plcwire.dll (64-bit), libplcwire.dll.a, plcwire.def (undecorated), plcwire.exe
#   include/  plcwire.h and the headers beside it (result codes, device types)
#   bindings/ the C#, VBA and LabVIEW wrappers; python/ the Python package
#   docs/, README.md, CHANGES.md, LICENSE
# Both DLLs are Release builds, stripped; the script fails when a DLL has a debug section,
# does not export exactly the header's names, carries a VERSIONINFO other than the project
# version, or needs a DLL that Windows does not ship.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(mkdir -p "${1:-out}" && cd "${1:-out}" && pwd)
jobs=${PLCWIRE_JOBS:-6}

version=$(sed -n 's/^project(plcwire VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release: no project version in CMakeLists.txt" >&2; exit 1; }
name=plcwire-$version-windows
stage=$(mktemp -d "${TMPDIR:-/tmp}/plcwire-release.XXXXXX")
trap 'rm -rf "$stage"' EXIT
dest=$stage/$name

build_width() { # ARCH FOLDER
    local arch=$1 folder=$2 build=build/release-$2 dll
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLCWIRE_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" >/dev/null
    cmake --build "$build" -j "$jobs" --target plcwire plcwire-cli
    mkdir -p "$dest/$folder"
    dll=$dest/$folder/plcwire.dll
    cp "$build/plcwire.dll" "$dll"
    cp "$build/plcwire.exe" "$dest/$folder/plcwire.exe"
    "$arch-w64-mingw32-strip" --strip-all "$dll" "$dest/$folder/plcwire.exe"
    cp "$build/libplcwire.dll.a" "$dest/$folder/"
    if [ "$arch" = i686 ]; then
        cp src/core/plcwire.def "$dest/$folder/plcwire.def"
        # The header's stdcall declarations refer to decorated import names.
        if ! "$arch-w64-mingw32-nm" "$dest/$folder/libplcwire.dll.a" | grep ' __imp__PLC_Close@4$' >/dev/null; then
            echo "release: $folder/libplcwire.dll.a lacks the decorated stdcall names" >&2
            return 1
        fi
    else
        cp "$build/plcwire64.def" "$dest/$folder/plcwire.def"
    fi

    if "$arch-w64-mingw32-objdump" -h "$dll" | grep '\.debug' >/dev/null; then
        echo "release: $folder/plcwire.dll has debug sections" >&2
        return 1
    fi
    OBJDUMP=$arch-w64-mingw32-objdump tests/check_exports.sh windows include/plcwire.h "$dll"
    # The version resource holds its texts in UTF-16.
    if ! strings -el "$dll" | grep -x "$version" >/dev/null; then
        echo "release: $folder/plcwire.dll carries no VERSIONINFO $version" >&2
        return 1
    fi
    local imports
    imports=$("$arch-w64-mingw32-objdump" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p' |
        tr 'A-Z' 'a-z' | grep -v -x -E 'kernel32.dll|ws2_32.dll|iphlpapi.dll|winmm.dll|msvcrt.dll|advapi32.dll|user32.dll|ntdll.dll' || true)
    if [ -n "$imports" ]; then
        echo "release: $folder/plcwire.dll needs $imports" >&2
        return 1
    fi
}

build_width i686 x86
build_width x86_64 x64

mkdir -p "$dest/include" "$dest/bindings" "$dest/docs"
cp include/*.h "$dest/include/"
cp -r bindings/. "$dest/bindings/"
cp -r python "$dest/python"
find "$dest/python" \( -name __pycache__ -o -name build -o -name '*.egg-info' \) -prune \
    -exec rm -rf {} +
cp docs/*.md "$dest/docs/"
cp README.md CHANGES.md LICENSE "$dest/"

rm -f "$out/$name.zip"
(cd "$stage" && python3 -m zipfile -c "$out/$name.zip" "$name")
echo "release: $out/$name.zip"
python3 -m zipfile -l "$out/$name.zip" | awk 'NR > 1 { print "  " $1 }'
