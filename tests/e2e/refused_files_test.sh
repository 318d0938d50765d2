#!/usr/bin/env bash
# Files the reader must refuse at once with a clear message: named pipes, sockets, devices.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reg="$work/registry.sqlite3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Each run is bounded: a reader that waits on the file shows as exit status 124, not as a hung suite.
refused() {  # MODE PATH MESSAGE
  local err status
  err="$(timeout 10 "$bin" --registry "$reg" "$1" "$2" </dev/null 2>&1 >/dev/null)"
  status=$?
  [ "$status" -eq 1 ] || fail "$1 $2: exit status $status"
  [ "$err" = "$3" ] || fail "$1 $2: message: $err"
}

mkfifo "$work/pipe"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/socket"
for mode in --dump --info; do
  refused "$mode" "$work/pipe" "Can't open file '$work/pipe'"
  refused "$mode" "$work/pipe/member.txt" "Can't open file '$work/pipe/member.txt'"
  refused "$mode" "$work/socket" "Can't open file '$work/socket'"
  refused "$mode" /dev/zero "Can't open file '/dev/zero'"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all refused-file checks passed"
