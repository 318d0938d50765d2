#!/usr/bin/env bash
# --page-text: the lines of a page as the reader lays them out, column after column, with the
# hyphen where a word is broken. The face is monospaced and the margins 0, so which words share
# a line depends on character counts alone: a line of the 110-pixel column holds 15 characters.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf 'alpha beta gamma delta epsilon zeta eta theta iota kappa\n' >"$work/words.txt"
printf 'программирование библиотека\n' >"$work/hyphens.txt"
printf '%s\n' "One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen" \
  "sixteen seventeen eighteen nineteen twenty." | paste -sd ' ' >"$work/long.txt"
printf 'First line, \033]0;owned\007 and a \001 control.\n' >"$work/controls.txt"

# A fresh store with the monospaced page, then the settings NAME=VALUE given.
store() {
  local reg="$work/$1.sqlite3"
  shift
  rm -f "$reg"
  for pair in FontFace="DejaVu Sans Mono" FontBold=0 Margins=0 ShowProgress=0 "$@"; do
    "$bin" --registry "$reg" --set Parameters "${pair%%=*}" "${pair#*=}" || fail "set $pair"
  done
  echo "$reg"
}
page() {
  local reg="$1"
  shift
  "$bin" --registry "$reg" --page-text "$@"
}

# case | settings | size | page turns | book | the lines expected
cases="wrapped at the spaces||110x300|0|words.txt|alpha beta/gamma delta/epsilon zeta/eta theta iota/kappa/
a word longer than the line cut where the line ends||110x300|0|hyphens.txt|программирован/ие библиотека/
a hyphen where a word is broken|Hyphenate=1|110x300|0|hyphens.txt|программирова-/ние библиотека/
a narrower column breaks earlier|Hyphenate=1|90x300|0|hyphens.txt|программи-/рование биб-/лиотека/
control characters dropped, nothing added||300x300|0|controls.txt|First line, ]0;owned and a control./
turning past the end keeps the last page||110x300|5|words.txt|alpha beta/gamma delta/epsilon zeta/eta theta iota/kappa/"
while IFS='|' read -r what settings size pages book expected; do
  # shellcheck disable=SC2086
  reg="$(store table $settings)"
  out="$(page "$reg" --size "$size" --pages "$pages" "$work/$book" 2>"$work/err")" || fail "$what: exit code"
  [ ! -s "$work/err" ] || fail "$what: said $(cat "$work/err")"
  [ "$out" = "$(tr / '\n' <<<"$expected")" ] || fail "$what: printed $(tr '\n' / <<<"$out")"
done <<<"$cases"

# Pages follow each other without a lost or repeated line, at any line spacing; more spacing,
# fewer lines to a page; two columns hold the two pages of one.
all() {
  local reg="$1" turns=0 text="" now last=""
  while [ "$turns" -lt 40 ]; do
    now="$(page "$reg" --size 110x100 --pages "$turns" "$work/long.txt")" || fail "page $turns"
    [ "$now" = "$last" ] && break
    text="$text$now"$'\n'
    last="$now"
    turns=$((turns + 1))
  done
  printf '%s' "$text"
}
whole="$(page "$(store tall)" --size 110x1000 "$work/long.txt")"
[ "$(wc -l <<<"$whole")" -eq 11 ] || fail "the whole text on one tall page: $whole"
for spacing in 80 100 250; do
  reg="$(store "spacing$spacing" LineSpacing="$spacing")"
  [ "$(all "$reg" | grep -v '^$')" = "$(grep -v '^$' <<<"$whole")" ] ||
    fail "paging at $spacing% loses or repeats lines: $(all "$reg" | tr '\n' /)"
  eval "first$spacing=$(page "$reg" --size 110x100 "$work/long.txt" | wc -l)"
done
# shellcheck disable=SC2154
[ "$first80" -gt "$first100" ] && [ "$first250" -le $((first100 * 2 / 5 + 1)) ] && [ "$first250" -ge 1 ] ||
  fail "lines to a page at 80, 100 and 250%: $first80 $first100 $first250"
reg="$(store columns Columns=2)"
one="$(store one)"
[ "$(page "$reg" --size 220x60 "$work/long.txt")" = \
  "$(page "$one" --size 110x60 "$work/long.txt"; page "$one" --size 110x60 --pages 1 "$work/long.txt")" ] ||
  fail "two columns: $(page "$reg" --size 220x60 "$work/long.txt" | tr '\n' /)"

# Failures: usage, a book that does not open (its name escaped), output that does not arrive.
reg="$(store failures)"
page "$reg" >/dev/null 2>"$work/err"
[ $? -eq 2 ] && grep -q '^usage: korvo-reader --page-text' "$work/err" || fail "no book: $(cat "$work/err")"
page "$reg" "$work/out.png" "$work/words.txt" >/dev/null 2>&1
[ $? -eq 2 ] || fail "two names are not a page-text request"
page "$reg" --size 0x10 "$work/words.txt" >/dev/null 2>&1
[ $? -eq 2 ] || fail "a bad size"
hostile="$work/$(printf 'gone\033]0;owned\007.txt')"
err="$(page "$reg" "$hostile" 2>&1 >/dev/null)"
[ $? -eq 1 ] && [ "$err" = "Can't open file '$work/gone\\e]0;owned\\x07.txt'" ] || fail "a missing book: $err"
if [ -w /dev/full ]; then
  err="$(page "$reg" "$work/words.txt" 2>&1 >/dev/full)"
  [ $? -eq 1 ] && [ "$err" = "korvo-reader: can't write the output: No space left on device" ] ||
    fail "output to a full disk: $err"
fi
"$bin" --help | grep -q -- '--page-text \[--size WxH\] \[--pages N\] BOOK' || fail "--help does not list --page-text"

[ "$failures" -eq 0 ] || exit 1
echo "page-text: all passed"
