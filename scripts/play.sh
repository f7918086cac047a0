#!/usr/bin/env bash
# Installs what is needed, builds the player and the sample title, and starts it; arguments go
# to the player (a title folder, --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/run/orvantis "$@"
