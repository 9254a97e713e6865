#!/usr/bin/env bash
# Installs what building and testing plcwire needs, when it is missing.
#   setup-deps.sh native    compiler, CMake, Ninja, GoogleTest, Google Benchmark, pkg-config,
#                           Python's venv and Mono's C# compiler and runtime (the wrappers'
#                           and consumers' tests)
#   setup-deps.sh windows   the above plus the mingw-w64 i686 and x86-64 cross compilers
#                           (with the posix thread model, which std::thread needs) and
#                           32-bit and 64-bit Wine
set -euo pipefail

want=(g++ cmake ninja-build python3 libgtest-dev googletest libbenchmark-dev pkg-config
      python3-venv mono-mcs mono-runtime)
if [ "${1:-native}" = windows ]; then
  want+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 g++-mingw-w64-i686-posix
         g++-mingw-w64-x86-64-posix wine wine32:i386 wine64)
fi

missing=()
for pkg in "${want[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup-deps: missing packages (${missing[*]}); run as root to install them" >&2
  exit 1
fi
case " ${missing[*]} " in
  *:i386*) dpkg --add-architecture i386 ;;
esac
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
