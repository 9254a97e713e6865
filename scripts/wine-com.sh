#!/usr/bin/env bash
# Binds a COM port of a Wine prefix to a serial device such as a pseudo-terminal slave:
# COM<n> of every program of that prefix then opens the device.
#
#   scripts/wine-com.sh link N DEVICE         # $WINEPREFIX/dosdevices/comN -> DEVICE
#   scripts/wine-com.sh unlink N
#   scripts/wine-com.sh wire DIR FIRST LAST   # comN -> DIR/comN for N = FIRST..LAST
#
# Or, sourced, the functions wine_com_link N DEVICE, wine_com_unlink N and
# wine_com_wire DIR FIRST LAST.
# WINEPREFIX must name the prefix (created already, e.g. by `wineboot -i`). The link is
# read when a program opens the port, so it may be made while the prefix's server runs.
#
# DEVICE may also be a path that does not exist yet, such as a link that a native peer
# makes later (`ln -sfn /dev/pts/7 "$dir/com5"`): Wine follows the chain at each open, so a
# prefix can be wired once and its ports pointed at fresh pseudo-terminals by native code.

wine_com_link() {
    local number=$1 device=$2
    if [ -z "${WINEPREFIX:-}" ]; then
        echo "wine-com: WINEPREFIX is not set" >&2
        return 2
    fi
    if ! [[ $number =~ ^[0-9]+$ ]] || [ "$number" -lt 1 ] || [ "$number" -gt 256 ]; then
        echo "wine-com: COM port number must be 1 to 256, not '$number'" >&2
        return 2
    fi
    if [ -e "$device" ] && [ ! -c "$device" ]; then
        echo "wine-com: $device is not a character device" >&2
        return 2
    fi
    mkdir -p "$WINEPREFIX/dosdevices" || return 1
    ln -sfn "$device" "$WINEPREFIX/dosdevices/com$number"
}

wine_com_unlink() {
    local number=$1
    [ -n "${WINEPREFIX:-}" ] || { echo "wine-com: WINEPREFIX is not set" >&2; return 2; }
    rm -f "$WINEPREFIX/dosdevices/com$number"
}

# Points a range of ports at links in DIR that a native peer fills in later, for example a
# simulator that makes a pseudo-terminal for COM n and runs `ln -sfn <slave> DIR/com<n>`.
wine_com_wire() {
    local dir=$1 first=$2 last=$3 n
    mkdir -p "$dir" || return 1
    for ((n = first; n <= last; n++)); do
        wine_com_link "$n" "$dir/com$n" || return 1
    done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    case ${1:-} in
    link) [ $# -eq 3 ] || { echo "usage: $0 link N DEVICE" >&2; exit 2; }
        wine_com_link "$2" "$3" ;;
    unlink) [ $# -eq 2 ] || { echo "usage: $0 unlink N" >&2; exit 2; }
        wine_com_unlink "$2" ;;
    wire) [ $# -eq 4 ] || { echo "usage: $0 wire DIR FIRST LAST" >&2; exit 2; }
        wine_com_wire "$2" "$3" "$4" ;;
    *) echo "usage: $0 link N DEVICE | unlink N | wire DIR FIRST LAST" >&2; exit 2 ;;
    esac
fi
