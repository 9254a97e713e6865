#!/usr/bin/env bash
# Builds the benchmarks and runs the paired round-trip benchmark against the simulators
# (not part of the test command). When node and npm are present, the npm peers are
# installed once into build/native/npm-peers and measured beside the library.
#   scripts/bench.sh [roundtrip_bench options: --rounds N --ms MS --only TEXT --no-peers
#                     --no-scaling --no-floor --idle-s S]
# The table and its summary line also go to build/native/bench.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/native
jobs=$(nproc 2>/dev/null || echo 2)
(( jobs > 6 )) && jobs=6

if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target benchmarks -j "$jobs" >/dev/null

peers=$build/npm-peers
if command -v node >/dev/null && command -v npm >/dev/null; then
  if [[ ! -d $peers/node_modules/mcprotocol || ! -d $peers/node_modules/omron-fins ]]; then
    mkdir -p "$peers"
    [[ -f $peers/package.json ]] || echo '{"name": "plcwire-bench-peers", "private": true}' > "$peers/package.json"
    if ! (cd "$peers" && npm install --no-audit --no-fund --silent mcprotocol@0.1.2 omron-fins@0.5.0); then
      echo "bench.sh: the npm peers could not be installed; measuring without them" >&2
    fi
  fi
else
  echo "bench.sh: node or npm missing; measuring without the npm peers" >&2
fi

export PLCWIRE_BENCH_PEERS=$PWD/$peers/node_modules
"$build/roundtrip_bench" "$@" | tee "$build/bench.txt"
