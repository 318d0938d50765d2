#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for FUZZ_SECONDS each and says per target how fast it
# ran, what it covered and what it found. An input that crashes, hangs, leaks or runs out of
# memory is a finding: it is kept under BUILD/findings/TARGET/ and the run fails.
#   fuzz/run_fuzzers.sh BUILD
# FUZZ_SECONDS (60), FUZZ_TARGETS (all of them), FUZZ_PARALLEL (how many targets at once, 1) and
# FUZZ_OPTIONS (more libFuzzer options, such as -max_len=65536) change what it does. Each target
# starts from the inputs korvo_fuzz_seeds makes, the kept inputs of the test run
# (tests/data/fuzz/TARGET/, so every old finding is tried again first) and what earlier runs found
# (BUILD/corpus/TARGET/, which grows).
set -u
build="${1:?usage: run_fuzzers.sh BUILD}"
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-60}"
parallel="${FUZZ_PARALLEL:-1}"
targets="${FUZZ_TARGETS:-zip_archive palm_doc tcr plain_text fiction_book picture book_record dictionary epub css}"

"$build/fuzz/korvo_fuzz_seeds" "$build/seeds" || { echo "the starting inputs could not be written"; exit 1; }
mkdir -p "$build/logs"

run_target() {
  local target="$1"
  local binary="$build/fuzz/${target}_fuzzer"
  local findings="$build/findings/$target"
  local corpus="$build/corpus/$target"
  local kept="$here/tests/data/fuzz/$target"
  local log="$build/logs/$target.log"
  mkdir -p "$findings" "$corpus"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$findings/")
  [ -f "$here/fuzz/$target.dict" ] && options+=(-dict="$here/fuzz/$target.dict")
  # shellcheck disable=SC2206
  options+=(${FUZZ_OPTIONS:-})
  local folders=("$corpus" "$build/seeds/$target")
  [ -d "$kept" ] && folders+=("$kept")
  # Leaks are looked for at the end of each input; the store's folder of the book record
  # target is removed at exit, which a crash skips, so it runs inside a folder of its own.
  local tmp
  tmp="$(mktemp -d)"
  TMPDIR="$tmp" "$binary" "${options[@]}" "${folders[@]}" >"$log" 2>&1
  local status=$?
  rm -rf "$tmp"
  echo "$status" >"$log.status"
}

for target in $targets; do
  if [ ! -x "$build/fuzz/${target}_fuzzer" ]; then
    echo "no fuzz target '$target' in $build"
    exit 1
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  run_target "$target" &
done
wait

failed=0
printf '%-14s %10s %14s %14s %8s  %s\n' target execs/s "cov start" "cov end" corpus findings
for target in $targets; do
  log="$build/logs/$target.log"
  status="$(cat "$log.status" 2>/dev/null || echo 1)"
  start="$(grep -m1 'INITED' "$log" | sed -n 's/.*cov: \([0-9]*\) ft: \([0-9]*\).*/\1 (ft \2)/p')"
  end="$(grep -E '(DONE|pulse|NEW|REDUCE) ' "$log" | tail -1 |
         sed -n 's/.*cov: \([0-9]*\) ft: \([0-9]*\).*/\1 (ft \2)/p')"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  units="$(find "$build/corpus/$target" -type f | wc -l)"
  found="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log")"
  summary=none
  if [ -n "$found" ] || [ "$status" -ne 0 ]; then
    failed=1
    summary="$(grep -m1 -E '^(==[0-9]+==ERROR|SUMMARY|.*broken promise)' "$log")"
    [ -n "$summary" ] || summary="exit status $status"
  fi
  printf '%-14s %10s %14s %14s %8s  %s\n' "$target" "${rate:-?}" "${start:-?}" "${end:-${start:-?}}" "$units" "$summary"
  for input in $found; do
    echo "    kept: $input (the whole report: $log)"
  done
done
if [ "$failed" -ne 0 ]; then
  echo "The fuzzers found inputs that break the readers. Fix the cause, then keep each input as a"
  echo "regression in tests/data/fuzz/TARGET/ so that make test replays it."
  exit 1
fi
echo "No findings in $seconds seconds per target."
