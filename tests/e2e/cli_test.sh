#!/usr/bin/env bash
# The real binary on real files: dump, info, settings, and the failures a user can cause.
set -u
bin="$1"
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reg="$work/registry.sqlite3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --dump prints one paragraph per line, as UTF-8.
printf 'Первая строка\n\nВторая строка\n' | iconv -f utf-8 -t cp1251 > "$work/ru.txt"
out="$("$bin" --registry "$reg" --dump "$work/ru.txt")" || fail "dump exit code"
[ "$out" = "$(printf 'Первая строка\n\nВторая строка')" ] || fail "dump of a windows-1251 text: $out"

# --info reports the detected format and encoding, and the record remembers them.
info="$("$bin" --registry "$reg" --info "$work/ru.txt")" || fail "info exit code"
grep -q '^Format: Auto, detected: Line per paragraph$' <<<"$info" || fail "info format: $info"
grep -q '^Encoding: Auto, detected: ANSI - Cyrillic$' <<<"$info" || fail "info encoding: $info"
grep -q '^Compression: None$' <<<"$info" || fail "info compression: $info"
grep -q "^File: $work/ru.txt\$" <<<"$info" || fail "info path: $info"
record="$("$bin" --registry "$reg" --get Bookmarks ru.txt)" || fail "record of the book missing"
case "$record" in -1,-1,*",$work/ru.txt") ;; *) fail "record: $record" ;; esac

# Relative paths are made absolute.
(cd "$work" && "$bin" --registry "$reg" --info ru.txt) | grep -q "^File: $work/ru.txt\$" || fail "relative path"

# Settings: numbers and strings.
"$bin" --registry "$reg" --set Parameters Orientation 900 || fail "set number"
[ "$("$bin" --registry "$reg" --get Parameters Orientation)" = 900 ] || fail "get number"
"$bin" --registry "$reg" --set Parameters FontFace "DejaVu Sans" || fail "set string"
[ "$("$bin" --registry "$reg" --get Parameters FontFace)" = "DejaVu Sans" ] || fail "get string"
"$bin" --registry "$reg" --get Parameters Nothing 2>/dev/null && fail "missing value reads"

# A book that does not open: the message and exit code 1; the store stays usable.
err="$("$bin" --registry "$reg" --dump "$work/missing.txt" 2>&1 >/dev/null)"
[ $? -eq 1 ] || fail "missing book exit code"
[ "$err" = "Can't open file '$work/missing.txt'" ] || fail "missing book message: $err"
mkdir "$work/folder"
"$bin" --registry "$reg" --dump "$work/folder" >/dev/null 2>&1 && fail "a folder opened as a book"
[ "$("$bin" --registry "$reg" --get Parameters Orientation)" = 900 ] || fail "store damaged"

# "NUL" is the empty book and leaves no record.
out="$("$bin" --registry "$reg" --dump NUL)" || fail "NUL exit code"
[ -z "$out" ] || fail "NUL printed: $out"
"$bin" --registry "$reg" --get Bookmarks NUL 2>/dev/null && fail "NUL got a record"

# A book inside a ZIP archive, by a path that runs through it.
python3 - "$work" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + "/books.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("novels/short.txt", "One\nTwo\nThree\n" * 1000)
PY
out="$("$bin" --registry "$reg" --dump "$work/books.zip/novels/short.txt" | head -3)" || fail "zip dump"
[ "$out" = "$(printf 'One\nTwo\nThree')" ] || fail "zip member text: $out"
"$bin" --registry "$reg" --info "$work/books.zip/novels/short.txt" | grep -q '^Compression: ZIP, deflated' ||
  fail "zip compression line"
"$bin" --registry "$reg" --dump "$work/books.zip/short.txt" >/dev/null 2>&1 && fail "member outside its folder"

# The project's own sample.
"$bin" --registry "$reg" --dump "$here/samples/guide.txt" | grep -q '^Korvo Reader$' || fail "sample"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all command-line checks passed"
