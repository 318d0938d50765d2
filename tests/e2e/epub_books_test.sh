#!/usr/bin/env bash
# EPUB books as a user opens them: by their own path, through an archive that holds them, and
# a protected one, which is refused.
set -u -o pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reg="$work/registry.sqlite3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

python3 - "$work" <<'PY'
import sys, zipfile
work = sys.argv[1]
def chapter(title, body):
    return ('<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml" '
            'xmlns:epub="http://www.idpf.org/2007/ops"><head><title>%s</title></head><body><h1>%s</h1>%s</body></html>'
            % (title, title, body))
def book(path, encryption=None, two=True, entity=False):
    z = zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
    z.writestr("META-INF/container.xml", '<?xml version="1.0"?><container version="1.0" '
               'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles><rootfile '
               'full-path="OPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>')
    z.writestr("OPS/content.opf", '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" '
               'unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Small</dc:title>'
               '<dc:identifier id="id">urn:x:1</dc:identifier><dc:language>en</dc:language></metadata><manifest>'
               '<item id="c1" href="one.xhtml" media-type="application/xhtml+xml"/>'
               '<item id="c2" href="two.xhtml" media-type="application/xhtml+xml"/></manifest>'
               '<spine><itemref idref="c1"/><itemref idref="c2"/></spine></package>')
    space = "&nbsp;" if entity else "&#160;"
    z.writestr("OPS/one.xhtml", chapter("One", '<p>First' + space + 'text.<a epub:type="noteref" href="#n">1</a></p>'
                                        '<aside epub:type="footnote" id="n"><p>The note.</p></aside>'))
    if two:
        z.writestr("OPS/two.xhtml", chapter("Two", "<p>Second text.</p>"))
    if encryption:
        z.writestr("META-INF/encryption.xml", encryption)
    z.close()
book(work + "/book.epub")
book(work + "/entity.epub", entity=True)
book(work + "/gone.epub", two=False)
book(work + "/drm.epub", '<?xml version="1.0"?><encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container" '
     'xmlns:enc="http://www.w3.org/2001/04/xmlenc#"><enc:EncryptedData><enc:EncryptionMethod '
     'Algorithm="http://ns.adobe.com/adept"/><enc:CipherData><enc:CipherReference URI="OPS/two.xhtml"/>'
     '</enc:CipherData></enc:EncryptedData></encryption>')
with zipfile.ZipFile(work + "/library.zip", "w") as z:
    z.write(work + "/book.epub", "books/book.epub")
    z.writestr("books/notes.txt", "other")
PY

run() { timeout 60 "$bin" --registry "$reg" "$@" </dev/null; }

expected="=== Main ===
One
First text.1
Two
Second text.
=== notes ===
The note.
=== #Description ===
metadata
  title: Small
  language: en
  identifier: urn:x:1"
# No-break spaces (the text's own and the description's) read as spaces here.
nbsp() { sed 's/\xC2\xA0/ /g'; }
out="$(run --dump "$work/book.epub" | nbsp)" || fail "dump: exit status $?"
[ "$out" = "$expected" ] || fail "dump: $out"
out="$(run --dump "$work/library.zip/books/book.epub" | nbsp)" || fail "dump through an archive: exit status $?"
[ "$out" = "$expected" ] || fail "dump through an archive: $out"

out="$(run --info "$work/book.epub")" || fail "info: exit status $?"
grep -q "detected: EPUB" <<<"$out" || fail "info: $out"

# HTML's entities are read as they are meant, without a word; a chapter the archive lacks is left
# out, and the file report (not a message at every open) says so.
out="$(run --dump "$work/entity.epub" 2>"$work/err" | nbsp)"
[ "$out" = "$expected" ] || fail "entity: $out"
[ -s "$work/err" ] && fail "entity: said $(cat "$work/err")"
out="$(run --dump "$work/gone.epub" 2>"$work/err")" || fail "missing chapter: exit status $?"
grep -q "Second text" <<<"$out" && fail "missing chapter: shown"
grep -q "First" <<<"$out" || fail "missing chapter: the rest not shown"
[ -s "$work/err" ] && fail "missing chapter: said $(cat "$work/err")"
out="$(run --info "$work/gone.epub")"
grep -qF "'OPS/two.xhtml' is not in the archive: the chapter is left out" <<<"$out" || fail "missing chapter: info $out"

out="$(run --dump "$work/drm.epub" 2>&1)"
status=$?
[ "$status" -eq 1 ] || fail "protected book: exit status $status"
[ "$out" = "Can't open file '$work/drm.epub': the book is protected (DRM)" ] || fail "protected book: $out"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all EPUB checks passed"
