#!/usr/bin/env bash
# Builds the Windows release archive of plcwire:
#
#   scripts/release.sh [OUT_DIR]        (default out/)
#
# gives OUT_DIR/plcwire-VERSION-windows.zip with
#   x86/  plcwire.dll (32-bit, stdcall), libplcwire.dll.a (import library for the header's
#         decorated stdcall names), plcwire.def, plcwire.exe (the command-line host),
#         plcwire-sim.exe (the simulators of the network families; no serial ones)
#   x64/  plcwire.dll (64-bit), libplcwire.dll.a, plcwire.def (undecorated), plcwire.exe,
#         plcwire-sim.exe
#   include/  plcwire.h and the headers beside it (result codes, device types)
#   bindings/ the C#, VBA and LabVIEW wrappers; python/ the Python package
#   docs/, README.md, CHANGES.md, LICENSE
# Both DLLs and the programs are Release builds, stripped; the script fails when one of them
# has a debug section or needs a DLL that Windows does not ship (the programs: beside
# plcwire.dll), when a DLL does not export exactly the header's names or carries a
# VERSIONINFO other than the project version, or when the zip lacks a file listed above.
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
    cmake --build "$build" -j "$jobs" --target plcwire plcwire-cli plcwire-sim
    mkdir -p "$dest/$folder"
    dll=$dest/$folder/plcwire.dll
    cp "$build/plcwire.dll" "$dll"
    cp "$build/plcwire.exe" "$build/plcwire-sim.exe" "$dest/$folder/"
    "$arch-w64-mingw32-strip" --strip-all "$dll" "$dest/$folder/plcwire.exe" \
        "$dest/$folder/plcwire-sim.exe"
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

    local file
    for file in plcwire.dll plcwire.exe plcwire-sim.exe; do
        if "$arch-w64-mingw32-objdump" -h "$dest/$folder/$file" | grep '\.debug' >/dev/null; then
            echo "release: $folder/$file has debug sections" >&2
            return 1
        fi
    done
    OBJDUMP=$arch-w64-mingw32-objdump tests/check_exports.sh windows include/plcwire.h "$dll"
    # The version resource holds its texts in UTF-16.
    if ! strings -el "$dll" | grep -x "$version" >/dev/null; then
        echo "release: $folder/plcwire.dll carries no VERSIONINFO $version" >&2
        return 1
    fi
    local imports system='kernel32.dll|ws2_32.dll|iphlpapi.dll|winmm.dll|msvcrt.dll|advapi32.dll|user32.dll|ntdll.dll'
    for file in plcwire.dll plcwire.exe plcwire-sim.exe; do
        local allowed=$system
        [ "$file" = plcwire.exe ] && allowed+='|plcwire.dll'
        imports=$("$arch-w64-mingw32-objdump" -p "$dest/$folder/$file" |
            sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | grep -v -x -E "$allowed" || true)
        if [ -n "$imports" ]; then
            echo "release: $folder/$file needs" $imports >&2
            return 1
        fi
    done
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

# What a user unpacks: every file named at the top of this script.
listing=$(python3 -m zipfile -l "$out/$name.zip" | awk 'NR > 1 { print $1 }')
missing=()
for want in x86/plcwire.dll x86/libplcwire.dll.a x86/plcwire.def x86/plcwire.exe \
    x86/plcwire-sim.exe x64/plcwire.dll x64/libplcwire.dll.a x64/plcwire.def x64/plcwire.exe \
    x64/plcwire-sim.exe include/plcwire.h include/plcwire_devices.h \
    include/plcwire_result_codes.h bindings/vba/plcwire.bas bindings/dotnet/PlcWire.cs \
    python/pyproject.toml docs/labview.md README.md CHANGES.md LICENSE; do
    grep -x -F "$name/$want" <<<"$listing" >/dev/null || missing+=("$want")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "release: $name.zip lacks ${missing[*]}" >&2
    exit 1
fi
echo "release: $out/$name.zip"
sed 's/^/  /' <<<"$listing"
