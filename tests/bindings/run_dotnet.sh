#!/usr/bin/env bash
# The .NET wrapper compiled with Mono's mcs and run under Mono against the Linux library
# and plcwire-sim.
#
#   run_dotnet.sh SOURCE_DIR LIBRARY_DIR PLCWIRE_SIM
set -uo pipefail
src=$(cd "$1" && pwd)
libdir=$(cd "$2" && pwd)
sim=$3
command -v mcs >/dev/null && command -v mono >/dev/null ||
    { echo "run_dotnet: mcs and mono are needed (Debian: mono-mcs mono-runtime)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/plcwire-dotnet.XXXXXX")
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT

mcs -warnaserror -out:"$work/PlcWireTest.exe" "$src/bindings/dotnet/PlcWire.cs" \
    "$src/bindings/dotnet/tests/PlcWireTest.cs" || exit 1

coproc SIM { exec "$sim" --family mc --frame 3e --code binary --udp --port 0; }
sim_pid=$SIM_PID
IFS= read -r -t 30 ready <&"${SIM[0]}" || { echo "run_dotnet: no ready line" >&2; exit 1; }
port=${ready#ready port=}
nobody=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# Mono finds "plcwire" as libplcwire.so on the library path.
LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} mono "$work/PlcWireTest.exe" "$port" "$nobody"
