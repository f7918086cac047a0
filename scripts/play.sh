#!/usr/bin/env bash
# Installs what is needed, builds the player and the sample title, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
run=build/release/run
# The title's click sound lives in the system folder; point it at the sample's.
export ORVANTIS_SYSTEM_DIR="$PWD/$run/System"
export ORVANTIS_WINDOWS_DIR="$PWD/$run/Windows"
exec "$run/orvantis"
