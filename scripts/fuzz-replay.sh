#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target once over the inputs kept for it, found by
# name: fuzz_NAME replays fuzz/seeds/NAME, fuzz/corpus/NAME and fuzz/crashers/NAME. A crash, a
# sanitizer report, a leak or an input slower than the timeout fails, and so does a folder of
# kept inputs whose target the build no longer makes. Nothing is fuzzed: this takes seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin=build/fuzz/fuzz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=()
for exe in "$bin"/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  dirs=()
  for kind in seeds corpus crashers; do
    if [ -d "fuzz/$kind/$name" ]; then dirs+=("fuzz/$kind/$name"); fi
  done
  [ ${#dirs[@]} -gt 0 ] || echo "fuzz-replay: $name: warning: no kept inputs (fuzz/seeds/$name, fuzz/corpus/$name)"
  # The first folder takes what libFuzzer would add; the kept folders are only read.
  mkdir -p "$scratch/$name/new"
  log=$scratch/$name/log
  if "$exe" -runs=0 -timeout=60 -rss_limit_mb=2560 -artifact_prefix="$scratch/$name/" \
      "$scratch/$name/new" ${dirs[@]+"${dirs[@]}"} >"$log" 2>&1; then
    files=$(sed -n 's/.*seed corpus: files: \([0-9]*\).*/\1/p' "$log")
    echo "fuzz-replay: $name: ${files:-0} inputs replayed cleanly"
  else
    failed+=("$name")
    echo "fuzz-replay: $name FAILED on a kept input:"
    tail -n 60 "$log"
  fi
done
# Kept inputs of a target that is no longer built would silently stop being replayed.
for dir in fuzz/seeds/* fuzz/corpus/* fuzz/crashers/*; do
  [ -d "$dir" ] || continue
  name=${dir##*/}
  if [ ! -x "$bin/fuzz_$name" ]; then
    failed+=("$name")
    echo "fuzz-replay: $dir has no target fuzz_$name in the build"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz-replay: failed: ${failed[*]}"
  exit 1
fi
