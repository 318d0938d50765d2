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

# --info reports the detected format and encoding; it only looks, so the book gets no record.
info="$("$bin" --registry "$reg" --info "$work/ru.txt")" || fail "info exit code"
grep -q '^Format: Auto, detected: Line per paragraph$' <<<"$info" || fail "info format: $info"
grep -q '^Encoding: Auto, detected: ANSI - Cyrillic$' <<<"$info" || fail "info encoding: $info"
grep -q '^Compression: None$' <<<"$info" || fail "info compression: $info"
grep -q "^File: $work/ru.txt\$" <<<"$info" || fail "info path: $info"
"$bin" --registry "$reg" --get Bookmarks ru.txt >/dev/null 2>&1 && fail "--info made a record of the book"

# Relative paths are made absolute.
(cd "$work" && "$bin" --registry "$reg" --info ru.txt) | grep -q "^File: $work/ru.txt\$" || fail "relative path"

# Settings: numbers and strings.
"$bin" --registry "$reg" --set Parameters Orientation 900 || fail "set number"
[ "$("$bin" --registry "$reg" --get Parameters Orientation)" = 900 ] || fail "get number"
"$bin" --registry "$reg" --set Parameters FontFace "DejaVu Sans" || fail "set string"
[ "$("$bin" --registry "$reg" --get Parameters FontFace)" = "DejaVu Sans" ] || fail "get string"
"$bin" --registry "$reg" --get Parameters Nothing 2>/dev/null && fail "missing value reads"

# Output that does not reach its file is a failure, not a success.
if [ -w /dev/full ]; then
  for mode in --dump --info; do
    err="$("$bin" --registry "$reg" "$mode" "$work/ru.txt" 2>&1 >/dev/full)"
    [ $? -eq 1 ] || fail "$mode to a full disk: exit code"
    [ "$err" = "korvo-reader: can't write the output: No space left on device" ] || fail "$mode to a full disk: $err"
  done
fi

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

# A PNG picture is a book of one picture paragraph: --dump prints nothing, --info gives its size.
python3 - "$work/picture.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
width, height = 5, 3
rows = b"".join(b"\0" + b"".join(bytes([40 * x, 80, 120]) for x in range(width)) for _ in range(height))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
out="$("$bin" --registry "$reg" --dump "$work/picture.png")" || fail "picture dump exit code"
[ -z "$out" ] || fail "picture dump printed: $out"
info="$("$bin" --registry "$reg" --info "$work/picture.png")" || fail "picture info exit code"
grep -q '^Format: Auto, detected: PNG$' <<<"$info" || fail "picture format: $info"
grep -q '^Picture: 5 x 3$' <<<"$info" || fail "picture size: $info"
grep -q '^Size: [0-9]* byte(s), 1 paragraph(s)$' <<<"$info" || fail "picture paragraphs: $info"
head -c 30 "$work/picture.png" > "$work/cut.png"  # inside the header
"$bin" --registry "$reg" --info "$work/cut.png" | grep -q '^Picture:' && fail "a cut picture reports a size"

# A FictionBook book: every part is dumped, the description last; pictures print nothing.
python3 - "$work" <<'PY'
import sys
root = ('<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0" '
        'xmlns:l="http://www.w3.org/1999/xlink">')
book = (root + '<description><title-info><genre>sf</genre><book-title>Книга</book-title></title-info>'
        '</description><body><title><p>Книга</p></title><section><title><p>Глава 1</p></title>'
        '<p>Первый <emphasis>абзац</emphasis> текста<a l:href="#n1" type="note">[1]</a>.</p>'
        '<image l:href="#pic"/><p>Второй\n   абзац</p></section></body>'
        '<body name="notes"><section id="n1"><p>Примечание.</p></section></body>'
        '<binary id="pic" content-type="image/png">iVBORw0KGgo=</binary></FictionBook>')
with open(sys.argv[1] + "/book.fb2", "wb") as f:
    f.write(('<?xml version="1.0" encoding="utf-8"?>\n' + book).encode("utf-8"))
with open(sys.argv[1] + "/book1251.fb2", "wb") as f:
    f.write(('<?xml version="1.0" encoding="windows-1251"?>\n' + book).encode("cp1251"))
with open(sys.argv[1] + "/plain.fb2", "wb") as f:
    f.write(b'<?xml version="1.0"?>\n<FictionBook xmlns="http://example.com/book"><body><p>x</p></body></FictionBook>')
PY
expected="$(printf '=== Main ===\nКнига\n\n\nГлава 1\n\nПервый абзац текста[1].\nВторой абзац\n=== notes ===\n\nПримечание.\n=== #Description ===\ntitle-info\n\xc2\xa0\xc2\xa0genre: sf\n\xc2\xa0\xc2\xa0book-title: Книга')"
out="$("$bin" --registry "$reg" --dump "$work/book.fb2")" || fail "fb2 dump exit code"
[ "$out" = "$expected" ] || fail "fb2 dump: $out"
out="$("$bin" --registry "$reg" --dump "$work/book1251.fb2")" || fail "windows-1251 fb2 dump exit code"
[ "$out" = "$expected" ] || fail "windows-1251 fb2 dump: $out"
info="$("$bin" --registry "$reg" --info "$work/book1251.fb2")" || fail "fb2 info exit code"
grep -q '^Format: Auto, detected: XML$' <<<"$info" || fail "fb2 format: $info"
grep -q '^Encoding: Auto, detected: ANSI - Cyrillic$' <<<"$info" || fail "fb2 encoding: $info"
grep -q '^Size: [0-9]* byte(s), 8 paragraph(s)$' <<<"$info" || fail "fb2 paragraphs: $info"
err="$("$bin" --registry "$reg" --dump "$work/plain.fb2" 2>&1 >/dev/null)"
[ $? -eq 1 ] || fail "a file in another namespace opened"
[ "$err" = "$(printf "Not a FictionBook2 document\nCan't open file '%s'" "$work/plain.fb2")" ] ||
  fail "not a FictionBook message: $err"
head -c 300 "$work/book.fb2" > "$work/cut.fb2"
# A book cut short shows what it holds up to the cut, and says nothing.
err="$("$bin" --registry "$reg" --dump "$work/cut.fb2" 2>&1 >"$work/cut.txt")" || fail "cut fb2 exit code"
[ -z "$err" ] || fail "cut fb2 message: $err"
[ "$(head -n 2 "$work/cut.txt")" = "$(printf '=== Main ===\nКнига')" ] || fail "cut fb2 dump: $(cat "$work/cut.txt")"

# The project's own sample.
"$bin" --registry "$reg" --dump "$here/samples/guide.txt" | grep -q '^Korvo Reader$' || fail "sample"

# --render: the page painted by the real view into a PNG. ink prints the image's size and the
# box around its non-white pixels: width height left top right bottom.
ink() {
  python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
at, idat = 8, b""
while at < len(data):
    n, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + n]
    if kind == b"IHDR":
        w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
    elif kind == b"IDAT":
        idat += body
    at += 12 + n
bpp = {2: 3, 6: 4}[ctype]
raw, stride, prev, box = zlib.decompress(idat), w * bpp, bytearray(w * bpp), [w, h, 0, 0]
for y in range(h):
    f, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    if f == 1:
        for i in range(bpp, stride):
            row[i] = (row[i] + row[i - bpp]) & 0xFF
    elif f == 2:
        row = bytearray((a + b) & 0xFF for a, b in zip(row, prev))
    elif f in (3, 4):
        for i in range(stride):
            a, b, c = (row[i - bpp], prev[i], prev[i - bpp]) if i >= bpp else (0, prev[i], 0)
            if f == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            else:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
    inked = len(row.rstrip(b"\xff"))
    if inked:
        left = (stride - len(row.lstrip(b"\xff"))) // bpp
        box = [min(box[0], left), min(box[1], y), max(box[2], (inked - 1) // bpp + 1), y + 1]
    prev = row
print(w, h, *box)
PY
}
rreg="$work/render.sqlite3"
"$bin" --registry "$rreg" --render "$work/page.png" "$here/samples/guide.txt" 2>/dev/null || fail "render exit code"
read -r w h left top right bottom <<<"$(ink "$work/page.png")"
[ "$w x $h" = "480 x 640" ] || fail "render default size: $w x $h"
[ "$left" -lt 30 ] && [ "$top" -lt 20 ] && [ "$right" -gt 440 ] || fail "render ink box: $left $top $right $bottom"
# A turned page puts its few lines along the screen edge its top lies along.
printf 'A short page of text.\n\nIt fills only the top of the page.\n' > "$work/short.txt"
"$bin" --registry "$rreg" --set Parameters ShowProgress 0  # the status bar would ink every edge
for turn in "0 top" "900 left" "1800 bottom" "2700 right"; do
  set -- $turn
  "$bin" --registry "$rreg" --set Parameters Orientation "$1"
  "$bin" --registry "$rreg" --render "$work/turned.png" --size 300x240 "$work/short.txt" 2>/dev/null ||
    fail "render at $1"
  read -r w h left top right bottom <<<"$(ink "$work/turned.png")"
  [ "$w x $h" = "300 x 240" ] || fail "render size at $1: $w x $h"
  case "$2" in
    top) [ "$top" -lt 10 ] && [ "$bottom" -lt 100 ] ;;
    bottom) [ "$top" -gt 140 ] && [ "$bottom" -gt 230 ] ;;
    left) [ "$left" -lt 10 ] && [ "$right" -lt 100 ] ;;
    right) [ "$left" -gt 200 ] && [ "$right" -gt 290 ] ;;
  esac || fail "render at $1 puts the text elsewhere: $left $top $right $bottom"
done
"$bin" --registry "$rreg" --set Parameters Orientation 0
# Page turns: each turn shows another page, turns past the end keep the last one, and the
# remembered reading position is left as it was.
"$bin" --registry "$rreg" --render "$work/p0.png" --size 240x200 "$here/samples/guide.txt" 2>/dev/null
"$bin" --registry "$rreg" --render "$work/p1.png" --size 240x200 --pages 1 "$here/samples/guide.txt" 2>/dev/null
"$bin" --registry "$rreg" --render "$work/p50.png" --size 240x200 --pages 50 "$here/samples/guide.txt" 2>/dev/null
"$bin" --registry "$rreg" --render "$work/p60.png" --size 240x200 --pages 60 "$here/samples/guide.txt" 2>/dev/null
"$bin" --registry "$rreg" --render "$work/again.png" --size 240x200 "$here/samples/guide.txt" 2>/dev/null
cmp -s "$work/p0.png" "$work/p1.png" && fail "a page turn showed the same page"
cmp -s "$work/p50.png" "$work/p60.png" || fail "turning past the end moved on"
cmp -s "$work/p0.png" "$work/again.png" || fail "rendering moved the reading position"
# Failures: usage errors, a book that does not open, a file that cannot be written.
"$bin" --registry "$rreg" --render "$work/x.png" >/dev/null 2>&1; [ $? -eq 2 ] || fail "render without a book"
"$bin" --registry "$rreg" --render "$work/x.png" --size 0x10 "$here/samples/guide.txt" >/dev/null 2>&1
[ $? -eq 2 ] || fail "render with a bad size"
err="$("$bin" --registry "$rreg" --render "$work/x.png" "$work/missing.txt" 2>&1 >/dev/null)"
[ $? -eq 1 ] && grep -q "^Can't open file '$work/missing.txt'$" <<<"$err" || fail "render of a missing book: $err"
err="$("$bin" --registry "$rreg" --render "$work/no/such/dir/x.png" "$here/samples/guide.txt" 2>&1 >/dev/null)"
[ $? -eq 1 ] && grep -q "^Can't write '$work/no/such/dir/x.png'$" <<<"$err" || fail "render to a bad path: $err"

# --version, an unknown option, and books whose names begin with '-'. No display: a word taken
# for a book would start the window, which then says there is no display.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$bin" --registry "$reg" "$@"; }
out="$(nodisplay --version 2>"$work/err")"
[ $? -eq 0 ] && [ ! -s "$work/err" ] || fail "--version: $(cat "$work/err")"
grep -qE '^Korvo Reader v[0-9]+\.[0-9]+b[0-9]+$' <<<"$out" || fail "--version printed: $out"
for words in "--frobnicate" "--dump --pages 2 $work/ru.txt" "-x $work/ru.txt" "--render $work/x.png $work/ru.txt --size"; do
  out="$(nodisplay $words 2>"$work/err")"
  code=$?
  [ "$code" -eq 2 ] && [ -z "$out" ] && grep -q '^usage: korvo-reader' "$work/err" ||
    fail "'$words': exit code $code, printed '$out', said $(cat "$work/err")"
done
[ "$(head -1 "$work/err")" = "korvo-reader: option '--size' needs a value" ] || fail "missing value: $(cat "$work/err")"
nodisplay --frobnicate 2>&1 | head -1 | grep -qx "korvo-reader: unknown option '--frobnicate'" || fail "unknown option named"
printf 'Dashed\n' > "$work/-d"
printf 'Notes\n' > "$work/-notes.txt"
(cd "$work" && [ "$(nodisplay --dump -- -notes.txt)" = Notes ]) || fail "-- before a name with a dash"
(cd "$work" && [ "$(nodisplay --dump ./-notes.txt)" = Notes ]) || fail "./ before a name with a dash"
(cd "$work" && [ "$(nodisplay --dump -- -d)" = Dashed ]) || fail "the book -d after --"
(cd "$work" && nodisplay --info -- -notes.txt) | grep -qx "File: $work/-notes.txt" || fail "info of a dashed name"
# A relative path is made absolute without its dots.
(cd "$work/folder" && nodisplay --info ./../folder/../ru.txt) | grep -qx "File: $work/ru.txt" ||
  fail "dots in a relative path"

# Names reach the terminal with their control characters written out: an OSC sequence in a file
# name never retitles the terminal, a newline never starts a line of its own.
hostile="$work/$(printf 'a\033]0;owned\007\nb.txt')"
shown="$work/a\\e]0;owned\\x07\\nb.txt"
printf 'text\n' > "$hostile"
info="$(nodisplay --info "$hostile")" || fail "info of a hostile name"
grep -qxF "File: $shown" <<<"$info" || fail "info of a hostile name: $info"
[ "$(grep -c . <<<"$info")" -eq 6 ] || fail "a name in the report spans lines: $info"
err="$(nodisplay --dump "$hostile.missing" 2>&1 >/dev/null)"
[ "$err" = "Can't open file '$shown.missing'" ] || fail "can't open a hostile name: $err"
nodisplay --set Parameters FontFace "$(printf 'Sans\033[2J\302\233c')" || fail "set a hostile value"
[ "$(nodisplay --get Parameters FontFace)" = 'Sans\e[2J\x9bc' ] || fail "get a hostile value: $(nodisplay --get Parameters FontFace | od -c)"
err="$(nodisplay --get Parameters "$(printf 'No\aSuch')" 2>&1)"
[ "$err" = "No value 'No\\x07Such' in 'Parameters'" ] || fail "a missing hostile key: $err"
python3 - "$work" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + "/hostile.zip", "w") as z:
    z.writestr("one\x1b[31m.txt", "1\n")
    z.writestr("two\n.txt", "2\n")
PY
err="$(nodisplay --dump "$work/hostile.zip" 2>&1 >/dev/null)"
[ "$err" = "$(printf "'%s' is a ZIP archive of 2 members; open one as '%s/MEMBER':\n  %s\n  %s" \
  "$work/hostile.zip" "$work/hostile.zip" 'one\e[31m.txt' 'two\n.txt')" ] || fail "hostile member names: $err"
if { nodisplay --info "$hostile"; nodisplay --info "$hostile.missing"; } 2>&1 | LC_ALL=C grep -q "$(printf '[\001-\011\013-\037\177]')"; then
  fail "a control character reached the terminal"
fi

# The book's control characters, C0 and C1 (U+009B is a terminal's CSI) alike, are not printed.
printf 'a\302\233b\302\205c\177d\n' > "$work/controls.txt"
[ "$(nodisplay --dump "$work/controls.txt")" = abcd ] || fail "controls in a text: $(nodisplay --dump "$work/controls.txt" | od -c)"
printf '<?xml version="1.0" encoding="utf-8"?>\n<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0"><body><p>a&#x9b;2J\302\233b&#x85;c&#x9f;</p></body><body name="n&#x9b;1m"><p>x</p></body></FictionBook>' \
  > "$work/controls.fb2"
out="$(nodisplay --dump "$work/controls.fb2")"
[ "$out" = "$(printf '=== Main ===\na2Jbc\n=== n1m ===\nx\n=== #Description ===')" ] ||
  fail "controls in a FictionBook book: $(od -c <<<"$out")"

# The place in the notes is not the same place in the text.
nreg="$work/notes.sqlite3"
for place in "1,0,1 Position: 1:0 in notes" "1,0,0 Position: 1:0" "0,3,2 Position: 0:3 in #Description" \
  "0,0,7 Position: 0:0 in part 7"; do
  set -- $place
  "$bin" --registry "$nreg" --set Bookmarks book.fb2 "-1,-1,0,$1,$work/book.fb2"
  "$bin" --registry "$nreg" --set 'Bookmarks\book.fb2' '' "$1"
  shift
  info="$("$bin" --registry "$nreg" --info "$work/book.fb2")" || fail "info at $place"
  [ "$(tail -1 <<<"$info")" = "$*" ] || fail "info at $place: $info"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all command-line checks passed"
