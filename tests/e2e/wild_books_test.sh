#!/usr/bin/env bash
# FictionBook books with the habits of hand-made and HTML-made files open with their whole
# text and without a message: a root prefix never declared, <br> line breaks, text straight
# inside a section, HTML5 entity names, a raw "&" and a link whose prefix is never declared.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reg="$work/registry.sqlite3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat >"$work/wild.fb2" <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<fb:FictionBook xmlns:l="http://www.w3.org/1999/xlink">
<fb:description><fb:title-info><fb:book-title>Poems &amp; prose</fb:book-title></fb:title-info></fb:description>
<fb:body><fb:section>
<fb:title>Chapter one<br/>A winter evening</fb:title>
Text straight inside the section.
<fb:p>First line<br/>second line<BR>third line<br><br>after an empty line.</fb:p>
<fb:p>Signs: &bigstar; &check; &NotEqualTilde; &hellip; Tom & Jerry<fb:a q:href="#n1" type="note">[1]</fb:a>.</fb:p>
</fb:section></fb:body>
<fb:body name="notes"><fb:section id="n1"><fb:p>The note.</fb:p></fb:section></fb:body>
</fb:FictionBook>
EOF
nbsp=$'\xc2\xa0'  # a description item begins with two
expected="=== Main ===

Chapter one
A winter evening

Text straight inside the section.
First line
second line
third line

after an empty line.
Signs: ★ ✓ ≂̸ … Tom & Jerry[1].
=== notes ===

The note.
=== #Description ===
title-info
${nbsp}${nbsp}book-title: Poems & prose"

out="$(timeout 10 "$bin" --registry "$reg" --dump "$work/wild.fb2" 2>"$work/err")"
status=$?
[ "$status" -eq 0 ] || fail "--dump: exit status $status"
[ -s "$work/err" ] && fail "--dump said: $(cat "$work/err")"
[ "$out" = "$expected" ] || fail "--dump shows:
$out"

timeout 20 "$bin" --registry "$reg" --render "$work/page.png" "$work/wild.fb2" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "--render: exit status $status: $(cat "$work/err")"
[ -s "$work/page.png" ] || fail "--render wrote no page"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all wild-book checks passed"
