#!/usr/bin/env bash
# The Python package as a user gets it: `pip install ./python` into a fresh virtual
# environment, offline (no package index), then its tests against plcwire-sim, run from
# outside the source tree so that they import the installed package.
#
#   run_python.sh SOURCE_DIR LIBPLCWIRE PLCWIRE_SIM
set -euo pipefail
src=$(cd "$1" && pwd)
library=$2
sim=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/plcwire-python.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 -m venv "$work/venv"
"$work/venv/bin/pip" install --no-index --quiet "$src/python"
cd "$work"
PLCWIRE_LIBRARY=$library PLCWIRE_SIM=$sim "$work/venv/bin/python" -m unittest discover \
    -s "$src/python/tests" -v
