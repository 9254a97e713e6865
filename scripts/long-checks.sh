#!/usr/bin/env bash
# The long runs of the hard-edge checks, each against a fresh simulator; the test suite runs
# the same checks in a short form. Prints each check's figures and exits non-zero when one
# fails.
#   scripts/long-checks.sh hammer [SECONDS]          8 channels on 8 threads (default 60 s)
#   scripts/long-checks.sh soak [OPERATIONS] [CYCLES] descriptors and memory flat
#                                                     (default 1000000 and 10000)
#   scripts/long-checks.sh fuzz [CALLS]              the exports fuzzer under ASan and UBSan
#                                                     (default 400000 calls)
#   scripts/long-checks.sh simulator [CONNECTIONS]   the simulator's robustness run
#                                                     (default 500 connections)
#   scripts/long-checks.sh all                       all four with their defaults
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
(( jobs > 6 )) && jobs=6

build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
    cmake --build "$dir" -j "$jobs" --target hard_tests plcwire-sim >/dev/null
}

run_hard() {
  local dir=$1 filter=$2
  tests/run_with_sim.sh build/native/plcwire-sim "$dir/tests/hard_tests" --gtest_filter="$filter" |
    grep -E '^(hammer|soak|exports fuzzer|simulator|fault matrix)|^\[  (PASSED|FAILED)|Failure'
  return "${PIPESTATUS[0]}"
}

hammer() {
  build build/native && PLCWIRE_HAMMER_SECONDS=${1:-60} run_hard build/native 'Hammer.*'
}

soak() {
  build build/native &&
    PLCWIRE_SOAK_OPERATIONS=${1:-1000000} PLCWIRE_SOAK_CYCLES=${2:-10000} \
      run_hard build/native 'Soak.*'
}

fuzz() {
  build build/native && build build/sanitize -DPLCWIRE_SANITIZE=ON &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 PLCWIRE_FUZZ_CALLS=${1:-400000} \
      run_hard build/sanitize 'ExportsFuzz.*'
}

simulator() {
  build build/native && PLCWIRE_SIM_CONNECTIONS=${1:-500} PLCWIRE_SIM_ROBUSTNESS_LONG=1 \
    run_hard build/native '*SimulatorRobustness*'
}

case ${1:-} in
  hammer | soak | fuzz | simulator)
    what=$1
    shift
    "$what" "$@"
    ;;
  all)
    status=0
    for what in hammer soak fuzz simulator; do
      echo "=== $what ==="
      "$what" || status=1
    done
    exit $status
    ;;
  *)
    sed -n '2,13p' "$0" >&2
    exit 2
    ;;
esac
