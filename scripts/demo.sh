#!/usr/bin/env bash
# The main job: builds plcwire and runs its demo, a short session with each controller
# family against simulators embedded in the same process.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh native
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j "$(nproc 2>/dev/null || echo 2)" --target plcwire-cli plcwire-sim
exec build/native/plcwire demo "$@"
