#!/usr/bin/env bash
# ZIP archives as other programs write them, and as an attacker might: ZIP64 records, a name
# that spells "/" in two bytes, an archive of no members, and one too big for memory to hold.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reg="$work/registry.sqlite3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

python3 - "$work" <<'EOF'
import struct, sys, zipfile, zlib
work = sys.argv[1]
# ZIP64 fields in the headers, as writers put them when they cannot know the size in advance.
with zipfile.ZipFile(work + "/zip64.zip", "w", zipfile.ZIP_DEFLATED) as z:
    with z.open("streamed.txt", "w", force_zip64=True) as member:
        member.write(b"streamed text\n")
# A folder name flagged as UTF-8 that is an overlong "/".
name, data = b"\xC0\xAF/c.txt", b"inside\n"
crc = zlib.crc32(data)
local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0x800, 0, 0, 0x21, crc, len(data), len(data), len(name), 0)
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0x800, 0, 0, 0x21, crc, len(data), len(data),
                      len(name), 0, 0, 0, 0, 0, 0)
end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central) + len(name), len(local) + len(name) + len(data), 0)
open(work + "/overlong.zip", "wb").write(local + name + data + central + name + end)
# No members: the end record alone.
zipfile.ZipFile(work + "/empty.zip", "w").close()
# Every member's path a chain of 32767 folders of its own: hundreds of times the archive in memory.
with zipfile.ZipFile(work + "/bomb.zip", "w") as z:
    for i in range(64):
        z.writestr(str(i) + "d/" * 32765 + "x", "")
EOF

run() { timeout 60 "$bin" --registry "$reg" "$@" </dev/null; }

out="$(run --dump "$work/zip64.zip")" || fail "ZIP64 archive: exit status $?"
[ "$out" = "streamed text" ] || fail "ZIP64 archive: $out"

# Bounded, as a listing that went round for ever would otherwise eat the machine.
out="$(ulimit -v 2000000; run --info "$work/overlong.zip")" || fail "overlong name: exit status $?"
grep -q "^File: $work/overlong.zip/└п/c.txt\$" <<<"$out" || fail "overlong name: $out"
[ "$(run --dump "$work/overlong.zip/└п/c.txt")" = "inside" ] || fail "overlong name: the member does not open"

out="$(run --dump "$work/empty.zip" 2>"$work/err")"
status=$?
[ "$status" -eq 1 ] || fail "empty archive: exit status $status"
[ -z "$out" ] || fail "empty archive shown as a book: $out"
[ "$(cat "$work/err")" = "'$work/empty.zip' is a ZIP archive without a member to open" ] ||
  fail "empty archive: $(cat "$work/err")"

# Memory running out is a failure that says so, never the archive's bytes shown as a text.
for mode in --info --dump; do
  out="$(ulimit -v 400000; run "$mode" "$work/bomb.zip" 2>"$work/err")"
  status=$?
  [ "$status" -eq 1 ] || fail "bomb $mode: exit status $status"
  [ -z "$out" ] || fail "bomb $mode shown as a book: $(head -c 200 <<<"$out")"
  grep -qF "Can't open file '$work/bomb.zip': out of memory" "$work/err" || fail "bomb $mode said: $(head -c 300 "$work/err")"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all ZIP archive checks passed"
