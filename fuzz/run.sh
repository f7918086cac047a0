#!/bin/sh
# Builds the fuzz preset (clang, ASan + UBSan) and runs fuzz_NAME for SECONDS seconds with its
# corpus under build/fuzz-corpus/NAME. Crashers land in build/fuzz-crashers/NAME.
# Usage: fuzz/run.sh NAME SECONDS [extra libFuzzer flags]
set -eu
name=${1:?usage: fuzz/run.sh NAME SECONDS}
seconds=${2:?usage: fuzz/run.sh NAME SECONDS}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 --target "fuzz_$name"
corpus=build/fuzz-corpus/$name
crashers=build/fuzz-crashers/$name
mkdir -p "$corpus" "$crashers"
# Seeds and the minimised corpus kept in the tree (fuzz/keep.sh), if any; the GIF targets also
# start from the real-world GIF corpus.
for kept in "fuzz/seeds/$name" "fuzz/corpus/$name"; do
  if [ -d "$kept" ]; then cp -n "$kept"/* "$corpus"/ 2>/dev/null || true; fi
done
case $name in Gif*) find tests/data/gif-corpus -name '*.gif' -exec cp -n {} "$corpus"/ \; ;; esac
# One input may take at most a minute: a slower one is a finding (a timeout), not a wait. The
# slowest pictures within the toolkit's bounds take well under it here (a 6000 x 6000 progressive
# page of 1000 scans: 17 s under the sanitizers).
exec build/fuzz/fuzz/fuzz_"$name" "$corpus" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 \
    -artifact_prefix="$crashers/" -print_final_stats=1 "$@"
