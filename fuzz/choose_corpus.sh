#!/usr/bin/env bash
# Picks the small corpus a target keeps in the repository: from what the fuzzers have found
# (BUILD/corpus/TARGET/), the COUNT inputs that each reach the most features on their own, and
# puts them in tests/data/fuzz/TARGET/ beside the kept findings (whose names begin with crash-,
# leak-, timeout- or oom-), replacing the corpus chosen before.
#   fuzz/choose_corpus.sh BUILD TARGET [COUNT]
set -eu
build="$1"
target="$2"
count="${3:-16}"
here="$(cd "$(dirname "$0")/.." && pwd)"
binary="$build/fuzz/${target}_fuzzer"
kept="$here/tests/data/fuzz/$target"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

scores="$work/scores"
: >"$scores"
for input in "$build/corpus/$target"/*; do
  [ -f "$input" ] || continue
  rm -rf "$work/one" && mkdir "$work/one" && cp "$input" "$work/one/"
  features="$(TMPDIR="$work" "$binary" -runs=0 "$work/one" 2>&1 | sed -n 's/.*INITED.* ft: \([0-9]*\).*/\1/p')"
  echo "${features:-0} $input" >>"$scores"
done
mkdir -p "$kept"
find "$kept" -maxdepth 1 -type f -name 'corpus-*' -delete
sort -rn "$scores" | head -n "$count" | while read -r features input; do
  cp "$input" "$kept/corpus-$(basename "$input")"
done
echo "$target: $(find "$kept" -maxdepth 1 -type f -name 'corpus-*' | wc -l) inputs chosen"
