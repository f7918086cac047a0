#!/bin/sh
# Minimises what fuzz/run.sh NAME found (build/fuzz-corpus/NAME) together with the kept corpus
# into fuzz/corpus/NAME, which CI replays (scripts/fuzz-replay.sh): only inputs that reach
# something the seeds in fuzz/seeds/NAME and the smaller inputs kept before them do not.
# Usage: fuzz/keep.sh NAME
set -eu
name=${1:?usage: fuzz/keep.sh NAME}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 --target "fuzz_$name"
exe=build/fuzz/fuzz/fuzz_$name
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/kept" "$work/empty"
# The seeds' coverage first, so that only what goes beyond them is kept.
seeds=fuzz/seeds/$name
[ -d "$seeds" ] || seeds=$work/empty
"$exe" -merge=1 "$work/kept" "$seeds" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
ls "$work/kept" >"$work/seednames"
# Inputs over 16 KiB stay out (the GIF loader's run starts from whole real-world files): the
# kept corpus stays small enough for the repository.
mkdir -p "fuzz/corpus/$name" "build/fuzz-corpus/$name" "$work/found"
find "fuzz/corpus/$name" "build/fuzz-corpus/$name" -type f -size -16k -exec cp -n {} "$work/found"/ \;
"$exe" -merge=1 "$work/kept" "$work/found" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
# libFuzzer names inputs by their SHA-1: drop the seeds, and files the tests already hold
# (the real-world GIFs, with their licences, stay in tests/data only).
find tests/data -type f -exec sha1sum {} + | cut -d' ' -f1 >>"$work/seednames"
while read -r f; do rm -f "$work/kept/$f"; done <"$work/seednames"
rm -rf "fuzz/corpus/$name"
mkdir "fuzz/corpus/$name"
cp "$work/kept"/* "fuzz/corpus/$name"/ 2>/dev/null || true
echo "fuzz/corpus/$name: $(ls "fuzz/corpus/$name" | wc -l) files, $(du -sk "fuzz/corpus/$name" | cut -f1) KiB"
