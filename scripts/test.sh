#!/usr/bin/env bash
# Builds and runs every test of plcwire, both legs:
#   native   GoogleTest suites through CTest, built plain and with ASan+UBSan, and the
#            threaded checks built with ThreadSanitizer
#   windows  plcwire.dll and its Windows tests, cross-built and run under Wine, for
#            32-bit (wine32) and 64-bit (wine64) Windows
# Exits non-zero when any leg fails.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
status=0
legs=()

run_leg() {
  local name=$1
  shift
  echo "=== $name ==="
  if "$@"; then
    legs+=("$name: passed")
  else
    legs+=("$name: FAILED")
    status=1
  fi
}

native_leg() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
    cmake --build "$dir" -j "$jobs" &&
    ctest --test-dir "$dir" --output-on-failure -j "$(( jobs < 4 ? jobs : 4 ))"
}

scripts/setup-deps.sh windows || status=1

run_leg "native" native_leg build/native
sanitizer_leg() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    native_leg build/sanitize -DPLCWIRE_SANITIZE=ON
}

run_leg "native-sanitizers" sanitizer_leg

# ThreadSanitizer over the tests where a host's threads share channels: only their program
# is built, and it runs against the native leg's simulator.
thread_sanitizer_leg() {
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLCWIRE_SANITIZE=thread \
    >/dev/null &&
    cmake --build build/tsan -j "$jobs" --target hard_tests &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      tests/run_with_sim.sh build/native/plcwire-sim build/tsan/tests/hard_tests \
      --gtest_filter='Threads.*:Hammer.*'
}

run_leg "native-thread-sanitizer" thread_sanitizer_leg
run_leg "windows" scripts/windows-leg.sh build/native/plcwire-sim
run_leg "windows-64" env PLCWIRE_WINDOWS_ARCH=x86_64 scripts/windows-leg.sh build/native/plcwire-sim
release_leg() {
  PLCWIRE_JOBS=$jobs scripts/release.sh build/release-out
}
run_leg "windows-release-zip" release_leg

echo "=== summary ==="
printf '%s\n' "${legs[@]}"
passed=0
failed=0
for l in "${legs[@]}"; do
  case "$l" in *FAILED) failed=$((failed + 1)) ;; *) passed=$((passed + 1)) ;; esac
done
echo "legs: $passed passed, $failed failed"
exit $status
