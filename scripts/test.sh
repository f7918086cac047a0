#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
preset=${1:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# A test that fails is run once more, and the run fails only if it fails again: the desktop tests
# lean on a real X server and window manager, whose timing a loaded machine can upset.
ctest --preset "$preset" -j2 --repeat until-pass:2
