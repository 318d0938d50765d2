#!/usr/bin/env bash
# Files the reader must refuse at once with a clear message: named pipes, sockets, devices,
# and texts too long for its 32-bit positions.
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

# The same holds for the settings store.
err="$(timeout 10 "$bin" --registry "$work/pipe" --get Parameters Columns </dev/null 2>&1 >/dev/null)"
status=$?
[ "$status" -eq 1 ] || fail "a pipe as the store: exit status $status"
[ "$err" = "Can't open settings store '$work/pipe': not a regular file" ] || fail "a pipe as the store: $err"

# Sparse files: nothing near their size is written.
printf 'The start of a very long text\n' > "$work/huge.txt"
truncate -s 5G "$work/huge.txt"
printf 'Just over the line\n' > "$work/edge.txt"
truncate -s 4294967296 "$work/edge.txt"
for mode in --dump --info; do
  refused "$mode" "$work/huge.txt" "Can't open file '$work/huge.txt': larger than 4 GiB"
  refused "$mode" "$work/edge.txt" "Can't open file '$work/edge.txt': larger than 4 GiB"
done
err="$(timeout 10 "$bin" --registry "$reg" --render "$work/page.png" "$work/huge.txt" </dev/null 2>&1 >/dev/null)"
[ $? -eq 1 ] && grep -q "^Can't open file '$work/huge.txt': larger than 4 GiB$" <<<"$err" || fail "render: $err"
"$bin" --registry "$reg" --get Bookmarks huge.txt >/dev/null 2>&1 && fail "a refused book got a record"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all refused-file checks passed"
