#!/usr/bin/env bash
# FictionBook books that need mending, opened by the real binary: what it prints is what their
# well-formed twins print, as plain files and inside ZIP archives.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reg="$work/registry.sqlite3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

zipped() { (cd "$work" && python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED).write(sys.argv[2])' "$1" "$2"); }

# A windows-1251 book with a raw "&" and an HTML entity keeps its letters (the line after the
# part's heading).
book() {
  printf '<?xml version="1.0" encoding="windows-1251"?>\n<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0">'
  printf '<body><p>Привет, %s мир</p></body></FictionBook>' "$1"
}
book 'Tom & Jerry &mdash;' | iconv -f utf-8 -t cp1251 > "$work/ru.fb2"
zipped ru.zip ru.fb2
for f in ru.fb2 ru.zip; do
  out="$("$bin" --registry "$reg" --dump "$work/$f" | sed -n 2p)" || fail "$f: exit code"
  [ "$out" = "Привет, Tom & Jerry — мир" ] || fail "$f: $out"
done

# A long book with one raw "&" near its end shows what its twin shows.
{
  printf '<?xml version="1.0" encoding="utf-8"?>\n<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0">'
  printf '<description><title-info><book-title>Long</book-title></title-info></description><body><section>'
  for i in $(seq 1 20000); do printf '<p>Абзац номер %d, <emphasis>слова</emphasis> и ещё слова.</p>\n' "$i"; done
} > "$work/head.xml"
{ cat "$work/head.xml"; printf '<p>Tom &amp; Jerry</p></section></body></FictionBook>\n'; } > "$work/twin.fb2"
{ cat "$work/head.xml"; printf '<p>Tom & Jerry</p></section></body></FictionBook>\n'; } > "$work/long.fb2"
zipped long.zip long.fb2
"$bin" --registry "$reg" --dump "$work/twin.fb2" > "$work/twin.txt" || fail "twin: exit code"
for f in long.fb2 long.zip; do
  "$bin" --registry "$reg" --dump "$work/$f" > "$work/$f.txt" || fail "$f: exit code"
  cmp -s "$work/$f.txt" "$work/twin.txt" || fail "$f differs from its twin: $(diff "$work/$f.txt" "$work/twin.txt" | head -n 4)"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
