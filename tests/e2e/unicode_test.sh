#!/usr/bin/env bash
# The real binary on Unicode files: texts and FictionBook books in UTF-16 (with and without a
# byte-order mark), the UTF-8 mark, soft hyphens and spaces around inline pictures.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reg="$work/registry.sqlite3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def write(name, data):
    with open(work + "/" + name, "wb") as f:
        f.write(data)
text = "Первая строка, line one\n\nВторая — 第二 \U0001F600 end\n"
write("utf8.txt", text.encode("utf-8"))
write("marked-utf8.txt", b"\xef\xbb\xbf" + text.encode("utf-8"))
write("le.txt", b"\xff\xfe" + text.encode("utf-16-le"))
write("be.txt", b"\xfe\xff" + text.encode("utf-16-be"))
book = ('<?xml version="1.0" encoding="UTF-16"?>\n'
        '<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0" xmlns:l="http://www.w3.org/1999/xlink">'
        '<description/><body><p>Привет, мир — 第二</p><p>second</p></body></FictionBook>\n')
write("le.fb2", b"\xff\xfe" + book.encode("utf-16-le"))
write("be.fb2", b"\xfe\xff" + book.encode("utf-16-be"))
write("le-unmarked.fb2", book.encode("utf-16-le"))
write("be-unmarked.fb2", book.encode("utf-16-be"))
pictures = ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0" xmlns:l="http://www.w3.org/1999/xlink">'
            '<description/><body><p><strong>Word</strong> <image l:href="#r"/> end</p>'
            '<p>incom&#173;pre&#173;hen&#xAD;sible</p></body></FictionBook>\n')
write("pictures.fb2", pictures.encode("utf-8"))
PY

# A text in UTF-16 reads as the same text in UTF-8; the report names the byte order.
expected="$("$bin" --registry "$reg" --dump "$work/utf8.txt")" || fail "utf-8 dump exit code"
[ "$(head -n 1 <<<"$expected")" = "Первая строка, line one" ] || fail "utf-8 dump: $expected"
for order in le be; do
  out="$("$bin" --registry "$reg" --dump "$work/$order.txt")" || fail "$order dump exit code"
  [ "$out" = "$expected" ] || fail "$order text dump: $out"
  info="$("$bin" --registry "$reg" --info "$work/$order.txt")" || fail "$order info exit code"
  name="UTF-16 $(tr a-z A-Z <<<"$order")"
  grep -q "^Encoding: Auto, detected: $name\$" <<<"$info" || fail "$order text encoding: $info"
  grep -q '^Format: Auto, detected: Line per paragraph$' <<<"$info" || fail "$order text format: $info"
done
"$bin" --registry "$reg" --render "$work/le.png" --size 200x150 "$work/le.txt" 2>/dev/null || fail "render of UTF-16"
[ -s "$work/le.png" ] || fail "no page painted for a UTF-16 text"

# The UTF-8 byte-order mark is not part of the first paragraph.
out="$("$bin" --registry "$reg" --dump "$work/marked-utf8.txt")" || fail "marked utf-8 dump exit code"
[ "$out" = "$expected" ] || fail "marked utf-8 dump: $(head -c 20 <<<"$out" | od -c | head -2)"
"$bin" --registry "$reg" --info "$work/marked-utf8.txt" | grep -q '^Encoding: Auto, detected: UTF-8$' ||
  fail "marked utf-8 encoding"

# A FictionBook book in UTF-16 is recognised, with or without its mark.
expected="$(printf '=== Main ===\nПривет, мир — 第二\nsecond\n=== #Description ===')"
for name in le be le-unmarked be-unmarked; do
  out="$("$bin" --registry "$reg" --dump "$work/$name.fb2")" || fail "$name.fb2 dump exit code"
  [ "$out" = "$expected" ] || fail "$name.fb2 dump: $out"
  info="$("$bin" --registry "$reg" --info "$work/$name.fb2")" || fail "$name.fb2 info exit code"
  grep -q '^Format: Auto, detected: XML$' <<<"$info" || fail "$name.fb2 format: $info"
  order="$(tr a-z A-Z <<<"${name%%-*}")"
  grep -q "^Encoding: Auto, detected: UTF-16 $order\$" <<<"$info" || fail "$name.fb2 encoding: $info"
done

# The space before an inline picture stays; soft hyphens, however written, show nothing.
out="$("$bin" --registry "$reg" --dump "$work/pictures.fb2" | sed -n 2,3p | sed 's/ *$//')"
[ "$out" = "$(printf 'Word  end\nincomprehensible')" ] || fail "pictures and soft hyphens: $(od -c <<<"$out")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all unicode checks passed"
