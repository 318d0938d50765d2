#!/usr/bin/env bash
# Crash safety of the settings store: settings written with --set and reading positions saved by
# the window, each process killed with SIGKILL at a moment of its run; then two processes
# writing at once. Whatever was killed, the store stays whole and every write that reported
# success is there; a write either lands or says it failed.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen

# The store as SQLite itself sees it, log included.
integrity() {
  python3 -c 'import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("PRAGMA integrity_check").fetchone()[0])' "$1"
}
milliseconds() { printf '%d.%03d' $(( $1 / 1000 )) $(( $1 % 1000 )); }
# Starts the window on a book and waits until it listens for a second start (its signal handlers
# come with that), and a little longer, for it to open the book. A window killed before left its
# socket behind: it goes first.
start_window() {
  rm -f "$XDG_RUNTIME_DIR"/*.socket
  "$bin" --registry "$1" "$2" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 1000); do
    if compgen -G "$XDG_RUNTIME_DIR/*.socket" >/dev/null; then
      sleep 0.05
      return 0
    fi
    sleep 0.01
  done
  fail "the window on $2 never came up"
  return 1
}

# The milliseconds run I of N waits before its kill, out of a span of SPAN: the runs' kills move
# from at once to past a whole run, so some die early, some in the middle of their write and some
# not at all.
spread() { echo $(( $1 * $2 / $3 + RANDOM % 4 )); }  # I SPAN N

# 1. --set, killed. The first runs die while the store is still being made, the last ones have
# half as long again as a --set takes on this machine.
started=$(date +%s%N)
"$bin" --registry "$work/timing.sqlite3" --set Crash timing 1 || fail "--set on a new store"
span=$(( ($(date +%s%N) - started) * 3 / 2000000 + 1 ))
store="$work/killed.sqlite3"
runs=30
set_ok=()
for i in $(seq 1 $runs); do
  "$bin" --registry "$store" --set Crash "name$i" "value $i" 2>"$work/set.err" &
  pid=$!
  sleep "$(milliseconds "$(spread "$((i - 1))" "$span" "$runs")")"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
  case "$status" in
    0) set_ok+=("$i") ;;
    137) ;;
    1) grep -q "^Can't write setting Crash name$i: " "$work/set.err" ||
         fail "--set $i failed saying: $(cat "$work/set.err")" ;;
    *) fail "--set $i ended with status $status: $(cat "$work/set.err")" ;;
  esac
done

# 2. The window saves the reading position of its book as it ends (on SIGTERM, as on Exit), and
# is killed within a few milliseconds of being asked to end: before, while or after it writes.
# It exits with 0 only when every write reached the store: a failed one is shown in a message
# box first. Its save takes about a millisecond, finer than `sleep` can wait, so the shell
# counts instead.
spin() { for ((k = 0; k < $1; k++)); do :; done; }
started=$(date +%s%N)
spin 100000
per_ms=$(( 100000 * 1000000 / ($(date +%s%N) - started) + 1 ))
for i in $(seq 1 20); do printf 'First line %d\nSecond line\nThird line\n' "$i" >"$work/book$i.txt"; done
window_ok=()
window_runs=20
for i in $(seq 1 $window_runs); do
  start_window "$store" "$work/book$i.txt"
  kill -TERM "$pid" 2>/dev/null
  spin $(( (i - 1) * 5 * per_ms / window_runs + RANDOM % (per_ms / 4 + 1) ))
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
  case "$status" in
    0) window_ok+=("$i") ;;
    137) ;;
    *) fail "window run $i ended with status $status" ;;
  esac
done

[ "$(integrity "$store")" = ok ] || fail "the store is damaged after the killed runs: $(integrity "$store")"
for i in "${set_ok[@]}"; do
  [ "$("$bin" --registry "$store" --get Crash "name$i" 2>&1)" = "value $i" ] ||
    fail "--set $i reported success but is lost"
done
for i in "${window_ok[@]}"; do
  record="$("$bin" --registry "$store" --get Bookmarks "book$i.txt" 2>&1)"
  [ "${record##*,}" = "$work/book$i.txt" ] || fail "window run $i ended well but its book's record is lost: $record"
done
# A record is written whole or not at all: the file's entry never without its position.
for i in $(seq 1 $window_runs); do
  if "$bin" --registry "$store" --get Bookmarks "book$i.txt" >/dev/null 2>&1; then
    [ "$("$bin" --registry "$store" --get "Bookmarks\\book$i.txt" "" 2>&1)" = "0,0,0" ] ||
      fail "window run $i left the record of its book without its position"
  fi
done
# The runs must have met every case, or the check shows nothing.
[ "${#set_ok[@]}" -gt 0 ] && [ "${#set_ok[@]}" -lt "$runs" ] ||
  fail "no mix of killed and finished --set runs: ${#set_ok[@]} of $runs finished"
[ "${#window_ok[@]}" -gt 0 ] && [ "${#window_ok[@]}" -lt "$window_runs" ] ||
  fail "no mix of killed and finished window runs: ${#window_ok[@]} of $window_runs finished"
"$bin" --registry "$store" --set Crash after 1 || fail "the store takes no write after the killed runs"

# 3. Two processes writing at once into a store that neither has made yet, while a window
# saves its position in it: every write lands or reports its failure.
store="$work/shared.sqlite3"
writer() {
  for i in $(seq 1 15); do
    if "$bin" --registry "$store" --set Both "$1$i" "$1 $i" 2>"$work/$1.err"; then
      echo "$i" >>"$work/$1.ok"
    elif ! grep -q -e "^Can't write setting Both $1$i: " -e "^Can't open settings store" "$work/$1.err"; then
      echo "$1$i failed without saying so: $(cat "$work/$1.err")" >>"$work/$1.silent"
    fi
  done
}
: >"$work/a.ok"
: >"$work/b.ok"
writer a &
first=$!
writer b &
second=$!
start_window "$store" "$work/book1.txt"
window=$pid
sleep 0.2
kill -TERM "$window"
wait "$first" "$second"
wait "$window"
window_status=$?
for w in a b; do
  [ -e "$work/$w.silent" ] && fail "$(cat "$work/$w.silent")"
  while read -r i; do
    [ "$("$bin" --registry "$store" --get Both "$w$i" 2>&1)" = "$w $i" ] ||
      fail "writer $w: write $i reported success but is lost"
  done <"$work/$w.ok"
done
[ "$(wc -l <"$work/a.ok")" -gt 0 ] && [ "$(wc -l <"$work/b.ok")" -gt 0 ] || fail "a writer never wrote"
if [ "$window_status" -eq 0 ]; then
  record="$("$bin" --registry "$store" --get Bookmarks book1.txt 2>&1)"
  [ "${record##*,}" = "$work/book1.txt" ] || fail "the window ended well but its book's record is lost: $record"
else
  fail "the window writing beside two others ended with status $window_status"
fi
[ "$(integrity "$store")" = ok ] || fail "the store written by three at once is damaged"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all crash safety checks passed (--set: ${#set_ok[@]} of $runs finished; window: ${#window_ok[@]} of $window_runs)"
