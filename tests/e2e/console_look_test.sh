#!/usr/bin/env bash
# A look at a book from the command line (--info, --dump, --render, --page-text) reads what the
# reader remembers and changes none of it; and a ZIP archive named by its own path stands for its
# only member, or has its members listed.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reg="$work/registry.sqlite3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { "$bin" --registry "$reg" "$@"; }

# Every value in the store, one per line, in a fixed order.
everything() {
  python3 - "$reg" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
for row in db.execute("SELECT k.path, v.name, v.number, v.text FROM registry_values v "
                      "JOIN registry_keys k ON k.id = v.key ORDER BY k.path, v.name"):
    print(repr(row))
PY
}

python3 - "$work" <<'PY'
import sys
for name in ("seen.txt", "other.txt"):
    with open(sys.argv[1] + "/" + name, "w") as f:
        f.write("".join("Paragraph %d of %s, long enough to fill a line or two of a small page.\n" % (i, name)
                        for i in range(300)))
PY

# What the window remembers: seen.txt read last, at paragraph 40, and an older book. Keeping one
# record only, a trim would drop the older one.
run --set Bookmarks seen.txt "-1,-1,0,40,$work/seen.txt"
run --set 'Bookmarks\seen.txt' '' '40,7,0'
run --set 'Bookmarks\seen.txt' 0 '12,0,0,A bookmark'
run --set Bookmarks older.txt "-1,-1,0,30,/books/older.txt"
run --set Parameters NumBookmarks 1
before="$(everything)"

info="$(run --info "$work/seen.txt")" || fail "info of a remembered book"
grep -q '^Position: 40:7$' <<<"$info" || fail "info does not report the remembered place: $info"
run --info "$work/other.txt" >/dev/null || fail "info of a new book"
run --dump "$work/other.txt" >/dev/null || fail "dump of a new book"
run --dump "$work/seen.txt" >/dev/null || fail "dump of a remembered book"
run --render "$work/page.png" --size 200x160 --pages 3 "$work/seen.txt" 2>/dev/null || fail "render of a remembered book"
run --render "$work/page.png" --size 200x160 "$work/other.txt" 2>/dev/null || fail "render of a new book"
run --page-text --size 200x160 --pages 3 "$work/seen.txt" >/dev/null || fail "page text of a remembered book"
run --page-text "$work/other.txt" >/dev/null || fail "page text of a new book"

run --get Bookmarks other.txt >/dev/null 2>&1 && fail "a look made a record of a new book"
[ "$(run --get Bookmarks seen.txt)" = "-1,-1,0,40,$work/seen.txt" ] ||
  fail "a look rewrote the record (the time orders the recent files): $(run --get Bookmarks seen.txt)"
[ "$(run --get 'Bookmarks\seen.txt' '')" = "40,7,0" ] || fail "a look moved the reading position"
run --get Bookmarks older.txt >/dev/null 2>&1 || fail "a look trimmed the records"
[ "$(everything)" = "$before" ] || fail "a look changed the store: $(diff <(echo "$before") <(everything))"

# A ZIP archive named by its own path.
python3 - "$work" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + "/one.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("novels/only.txt", "The only member\nof this archive\n")
with zipfile.ZipFile(sys.argv[1] + "/two.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("b.txt", "B\n")
    z.writestr("novels/a.txt", "A\n")
PY
out="$(run --dump "$work/one.zip")" || fail "dump of an archive of one member"
[ "$(head -1 <<<"$out")" = "The only member" ] || fail "dump of an archive of one member: $out"
run --info "$work/one.zip" | grep -q "^File: $work/one.zip/novels/only.txt\$" || fail "info names the member"
run --render "$work/one.png" --size 200x160 "$work/one.zip" 2>/dev/null || fail "render of an archive of one member"
[ -s "$work/one.png" ] || fail "render of an archive of one member wrote nothing"
expected="$(printf "'%s' is a ZIP archive of 2 members; open one as '%s/MEMBER':\n  b.txt\n  novels/a.txt" \
  "$work/two.zip" "$work/two.zip")"
for mode in --dump --info "--render $work/two.png"; do
  out="$(run $mode "$work/two.zip" 2>"$work/err")"
  code=$?
  [ "$code" -eq 1 ] || fail "$mode of an archive of two members: exit code $code"
  [ -z "$out" ] || fail "$mode of an archive of two members printed: $out"
  [ "$(cat "$work/err")" = "$expected" ] || fail "$mode of an archive of two members said: $(cat "$work/err")"
done
[ -e "$work/two.png" ] && fail "render of an archive of two members wrote a page"
[ "$(run --dump "$work/two.zip/novels/a.txt")" = "A" ] || fail "a path through the archive"
printf 'Not an archive\n' > "$work/plain.zip"
[ "$(run --dump "$work/plain.zip")" = "Not an archive" ] || fail "a .zip file that is no archive is a book"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all console look checks passed"
