#!/usr/bin/env bash
# Dictionaries from the command line: --make-dic from tab-separated text, dictd and StarDict
# sources, --define by a path and by the settings, and the failures a user can cause.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reg="$work/registry.sqlite3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Tab-separated text: headword TAB article, "\n" a line break.
printf 'cat\ta small animal\\nthat purrs\nbook\ta thing to read\ntry\tto attempt\nCat\tto show a file\nrun\tto move fast\n' \
  > "$work/words.txt"
out="$("$bin" --make-dic "$work/words.dic" --locale en "$work/words.txt" 2>"$work/err")" || fail "make-dic exit code: $(cat "$work/err")"
[ "$out" = "$work/words.dic: 4 entries in 1 block, $(stat -c %s "$work/words.dic") bytes, headwords sorted for en (0x0009); 1 article merged into an entry of the same headword" ] ||
  fail "make-dic summary: $out"
[ -s "$work/err" ] && fail "progress written to a stderr that is no terminal: $(cat "$work/err")"
[ "$(head -c 4 "$work/words.dic")" = DICq ] || fail "no DICq magic"
# A dictionary is replaced by a new one, but a source named first by mistake is never replaced.
"$bin" --make-dic "$work/words.dic" --locale en "$work/words.txt" >/dev/null 2>&1 || fail "a dictionary not replaced"
cp "$work/words.txt" "$work/kept.txt"
err="$("$bin" --make-dic "$work/words.txt" --locale en "$work/kept.txt" 2>&1 >/dev/null)"
[ $? -eq 1 ] || fail "a source as the output: exit code"
[ "$err" = "korvo-reader: '$work/words.txt' exists and is not a dictionary; nothing written" ] || fail "a source as the output: $err"
cmp -s "$work/words.txt" "$work/kept.txt" || fail "a source named as the output was replaced"

define() { "$bin" --registry "$reg" --define "$@" 2>"$work/err"; }
out="$(define cats --dictionary "$work/words.dic")" || fail "define exit code"
[ "$out" = "$(printf 'cat\na small animal\nthat purrs\nCat\nto show a file')" ] || fail "define cats printed: $out"
[ "$(cat "$work/err")" = "inflection: cats -> cat" ] || fail "define cats said: $(cat "$work/err")"
define book --dictionary "$work/words.dic" >/dev/null
[ "$(cat "$work/err")" = "exact: book" ] || fail "define book said: $(cat "$work/err")"
# The word is trimmed as the compiler trims headwords.
out="$(define "  book	 " --dictionary "$work/words.dic")"
[ "$(cat "$work/err")" = "exact: book" ] && [ "$out" = "$(printf 'book\na thing to read')" ] ||
  fail "define with spaces around the word: $out / $(cat "$work/err")"
define " tried " --dictionary "$work/words.dic" >/dev/null
[ "$(cat "$work/err")" = "inflection: tried -> try" ] || fail "define ' tried ' said: $(cat "$work/err")"
define "   " --dictionary "$work/words.dic" >/dev/null; [ $? -eq 2 ] || fail "define of only spaces: exit code"
# Names on the terminal are escaped: a control sequence in them never reaches it raw.
define cat --dictionary "$work/$(printf 'no\033[2Jsuch.dic')" >/dev/null
grep -q "$(printf '\033')" "$work/err" && fail "a dictionary's name reached stderr raw: $(cat -v "$work/err")"
grep -qF 'no\e[2Jsuch.dic' "$work/err" || fail "a missing dictionary's name not shown escaped: $(cat -v "$work/err")"
out="$(define trying --dictionary "$work/words.dic")"
[ "$(cat "$work/err")" = "inflection: trying -> try" ] && [ "$out" = "$(printf 'try\nto attempt')" ] ||
  fail "define trying: $out / $(cat "$work/err")"
define rum --dictionary "$work/words.dic" >/dev/null
[ "$(cat "$work/err")" = "nearest entry: run" ] || fail "define rum said: $(cat "$work/err")"
define aardvark --dictionary "$work/words.dic" >/dev/null
[ "$(cat "$work/err")" = "nearest entry: book (the word sorts before the first headword)" ] ||
  fail "define aardvark said: $(cat "$work/err")"

# The current dictionary of the settings: index 3 is the first file of the list.
"$bin" --registry "$reg" --set Parameters Dictionary "3?$work/words.dic" || fail "set Dictionary"
out="$("$bin" --registry "$reg" --define Cat 2>/dev/null)" || fail "define from the settings exit code"
[ "$(head -1 <<<"$out")" = cat ] || fail "define from the settings printed: $out"
"$bin" --registry "$reg" --set Parameters Dictionary "1?$work/words.dic"
define cat >/dev/null && fail "a built-in choice defined a word"
grep -q "the choice is ':SlovoEd'" "$work/err" || fail "built-in choice message: $(cat "$work/err")"
"$bin" --registry "$reg" --set Parameters Dictionary "3?$work/missing.dic"
define cat >/dev/null; [ $? -eq 1 ] || fail "missing dictionary exit code"
[ "$(cat "$work/err")" = "$work/missing.dic: File not found" ] || fail "missing dictionary said: $(cat "$work/err")"
define cat --dictionary "$work/words.txt" >/dev/null; [ $? -eq 1 ] || fail "invalid dictionary exit code"
[ "$(cat "$work/err")" = "$work/words.txt: Invalid dictionary file" ] || fail "invalid dictionary said: $(cat "$work/err")"
define >/dev/null; [ $? -eq 2 ] || fail "define without a word"
# A dictionary whose keys another ICU collation made is not searched: the version that ends the
# file differs from this ICU's. One made before the version was kept is searched as it is.
cp "$work/words.dic" "$work/other.dic"
python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(-1, 2); b = f.read(1); f.seek(-1, 2); f.write(bytes([b[0] ^ 0x5A]))' \
  "$work/other.dic"
out="$(define book --dictionary "$work/other.dic")"; [ $? -eq 1 ] || fail "another collation: exit code"
[ -z "$out" ] && [ "$(cat "$work/err")" = "$work/other.dic: made with another collation; make it again" ] ||
  fail "another collation: $out / $(cat "$work/err")"
head -c -8 "$work/words.dic" > "$work/before.dic"
out="$(define book --dictionary "$work/before.dic")" && [ "$(cat "$work/err")" = "exact: book" ] ||
  fail "a dictionary made before: $out / $(cat "$work/err")"

# dictd: the index with base-64 offsets and the articles packed by dictzip; StarDict: .ifo, .idx, .dict.
python3 - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
def b64(n):
    s = ""
    while True:
        s = digits[n % 64] + s
        n //= 64
        if n == 0:
            return s
entries = [("00-database-info", "A test dictionary.\n"), ("cat", "cat /kat/\nKatze <f>\n\n"),
           ("dog", "dog /dog/\nHund <m>\n" + "   more text\n" * 20), ("house", "house /haus/\nHaus <n>\n")]
index, data = "", b""
for word, article in entries:
    raw = article.encode()
    index += "%s\t%s\t%s\n" % (word, b64(len(data)), b64(len(raw)))
    data += raw
open(work + "/de.index", "w").write(index)
chunk = 100
packer = zlib.compressobj(9, zlib.DEFLATED, -15)
chunks = []
for at in range(0, len(data), chunk):
    part = packer.compress(data[at:at + chunk])
    part += packer.flush(zlib.Z_FULL_FLUSH if at + chunk < len(data) else zlib.Z_FINISH)
    chunks.append(part)
field = b"RA" + struct.pack("<HHHH", 6 + 2 * len(chunks), 1, chunk, len(chunks)) + b"".join(struct.pack("<H", len(c)) for c in chunks)
gz = b"\x1f\x8b\x08\x04" + b"\0\0\0\0\x02\x03" + struct.pack("<H", len(field)) + field + b"".join(chunks)
gz += struct.pack("<II", zlib.crc32(data) & 0xffffffff, len(data))
open(work + "/de.dict.dz", "wb").write(gz)
idx, sd = b"", b""
for word, article in [("apple", "Apfel"), ("pear", "Birne"), ("plum", "Pflaume")]:
    idx += word.encode() + b"\0" + struct.pack(">II", len(sd), len(article))
    sd += article.encode()
open(work + "/fruit.ifo", "w").write("StarDict's dict ifo file\nversion=2.4.2\nbookname=Fruit\nwordcount=3\nidxfilesize=%d\nsametypesequence=m\n" % len(idx))
open(work + "/fruit.idx", "wb").write(idx)
open(work + "/fruit.dict", "wb").write(sd)
PY
out="$("$bin" --make-dic "$work/both.dic" --locale 0x0409 "$work/de.index" "$work/fruit.ifo" 2>&1)" ||
  fail "make-dic of dictd and StarDict: $out"
grep -q ": 6 entries in 1 block, .* (0x0409)$" <<<"$out" || fail "make-dic of dictd and StarDict said: $out"
out="$(define houses --dictionary "$work/both.dic")"
[ "$out" = "$(printf 'house  /haus/\nHaus <n>')" ] || fail "dictd article: $out"
out="$(define Pears --dictionary "$work/both.dic")"
[ "$out" = "$(printf 'pear\nBirne')" ] || fail "StarDict article: $out"
define 00-database-info --dictionary "$work/both.dic" >/dev/null
grep -q "^nearest entry" "$work/err" || fail "the dictd description became an entry: $(cat "$work/err")"

# Failures write nothing: no output file, no temporary file beside it, an old file kept whole.
printf 'cat\tok\nno tab on this line\n' > "$work/bad.txt"
err="$("$bin" --make-dic "$work/bad.dic" --locale en "$work/bad.txt" 2>&1 >/dev/null)"
[ $? -eq 1 ] || fail "bad source exit code"
[ "$err" = "korvo-reader: $work/bad.txt:2: no TAB between a headword and its article" ] || fail "bad source said: $err"
cp "$work/words.dic" "$work/keep.dic"
head -c 100 "$work/de.dict.dz" > "$work/cut.dict.dz"
cp "$work/de.index" "$work/cut.index"
err="$("$bin" --make-dic "$work/keep.dic" --locale en "$work/cut.index" 2>&1 >/dev/null)"
[ $? -eq 1 ] || fail "cut dictd exit code"
grep -q "cut.dict.dz" <<<"$err" || fail "cut dictd said: $err"
cmp -s "$work/words.dic" "$work/keep.dic" || fail "a failed compile changed the old file"
err="$("$bin" --make-dic "$work/x.dic" --locale xx "$work/words.txt" 2>&1 >/dev/null)"
[ $? -eq 1 ] && grep -q "unknown locale 'xx'" <<<"$err" || fail "unknown locale: $err"
err="$(LC_ALL=C LC_COLLATE= LANG= "$bin" --make-dic "$work/x.dic" "$work/words.txt" 2>&1 >/dev/null)"
[ $? -eq 1 ] && grep -q -- "--locale" <<<"$err" || fail "no locale in the environment: $err"
"$bin" --make-dic "$work/x.dic" >/dev/null 2>&1; [ $? -eq 2 ] || fail "make-dic without a source"
err="$("$bin" --make-dic "$work/no/such/x.dic" --locale en "$work/words.txt" 2>&1 >/dev/null)"
[ $? -eq 1 ] && grep -q "No such file or directory; nothing written" <<<"$err" || fail "unwritable output: $err"
[ -e "$work/bad.dic" ] || [ -e "$work/x.dic" ] && fail "a failed compile left its output"
ls "$work" | grep -q '\.part' && fail "a temporary file was left: $(ls "$work")"
# The environment's locale serves when none is given.
out="$(LC_ALL=de_DE.UTF-8 "$bin" --make-dic "$work/env.dic" "$work/words.txt" 2>/dev/null)"
grep -q "sorted for de_DE (0x0407)" <<<"$out" || fail "locale from the environment: $out"

# On a terminal the compiler shows how far it is.
if command -v script >/dev/null 2>&1; then
  shown="$(script -qec "'$bin' --make-dic '$work/tty.dic' --locale en '$work/de.index'" /dev/null 2>/dev/null | tr '\r' '\n')"
  grep -q "Writing $work/tty.dic... 100%" <<<"$shown" || fail "no progress on a terminal: $shown"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all dictionary checks passed"
