#!/usr/bin/env bash
# Compares the export table of a built library with the exports the public header declares.
#
#   check_exports.sh linux   HEADER libplcwire.so   (nm -D --defined-only)
#   check_exports.sh windows HEADER plcwire.dll     (i686-w64-mingw32-objdump -p)
#
# The table must be exactly the header's names: a missing, an extra or a decorated name
# (stdcall "name@8", a leading underscore) fails, and every difference is printed.
set -u

usage() {
    echo "usage: $0 linux|windows HEADER LIBRARY" >&2
    exit 2
}
[ $# -eq 3 ] || usage
kind=$1 header=$2 library=$3
[ -r "$header" ] || { echo "check_exports: cannot read $header" >&2; exit 2; }
[ -r "$library" ] || { echo "check_exports: cannot read $library" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every declaration of the header names its export right after the calling-convention macro.
grep -oE 'PLCWIRE_CALL[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(' "$header" |
    sed -E 's/^PLCWIRE_CALL[[:space:]]+//; s/[[:space:]]*\($//' | sort >"$work/expected"

case $kind in
linux)
    command -v nm >/dev/null || { echo "check_exports: nm not found" >&2; exit 2; }
    # Defined dynamic symbols; the linker's own version-node symbols (type A) are not exports.
    nm -D --defined-only "$library" >"$work/nm" || exit 2
    awk '$2 != "A" && NF >= 3 { sub(/@.*/, "", $3); print $3 }' "$work/nm" | sort >"$work/actual"
    ;;
windows)
    objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
    command -v "$objdump" >/dev/null || { echo "check_exports: $objdump not found" >&2; exit 2; }
    "$objdump" -p "$library" >"$work/dump" || exit 2
    # The name pointer table lists every exported name, one per line: "[   0] name".
    awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
         on && /^[[:space:]]*$/ { on = 0 }
         on && /^[[:space:]]*\[/ { sub(/^[[:space:]]*\[[^]]*\][[:space:]]*/, ""); print }' \
        "$work/dump" | sort >"$work/actual"
    ;;
*)
    usage
    ;;
esac

expected=$(wc -l <"$work/expected")
actual=$(wc -l <"$work/actual")
status=0
if [ "$expected" -eq 0 ]; then
    echo "check_exports: no exports found in $header" >&2
    exit 1
fi
missing=$(comm -23 "$work/expected" "$work/actual")
extra=$(comm -13 "$work/expected" "$work/actual")
duplicates=$(uniq -d "$work/actual")
if [ -n "$missing" ]; then
    echo "missing exports:"; printf '  %s\n' $missing
    status=1
fi
if [ -n "$extra" ]; then
    echo "exports not in the header (extra or decorated):"; printf '  %s\n' $extra
    status=1
fi
if [ -n "$duplicates" ]; then
    echo "exports listed more than once:"; printf '  %s\n' $duplicates
    status=1
fi
if [ $status -eq 0 ]; then
    echo "exports of $(basename "$library"): $actual names, exactly the $expected of $(basename "$header")"
fi
exit $status
