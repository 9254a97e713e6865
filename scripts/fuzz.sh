#!/usr/bin/env bash
# Fuzzes every answer decoder with libFuzzer for a while (default 60 s each), starting
# from the committed seed corpus. New inputs go to a scratch folder, never into the
# committed corpus; crashes are left in the build folder as crash-* files.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "fuzz: clang++ is needed" >&2; exit 1; }
cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLCWIRE_LIBFUZZER=ON >/dev/null
status=0
for source in fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  corpus=fuzz/corpus/${target%_fuzz}
  cmake --build build/fuzz --target "$target" >/dev/null
  scratch=$(mktemp -d)
  echo "=== $target for ${seconds}s"
  (cd build/fuzz && "./$target" -max_total_time="$seconds" -max_len=4200 -print_final_stats=1 \
     "$scratch" "$OLDPWD/$corpus" 2>&1 | tail -n 12) || status=1
  rm -rf "$scratch"
done
exit $status
