#!/usr/bin/env bash
# `make install` into a scratch DESTDIR: the program runs from there, and the shared files (icon,
# desktop entry, metainfo, man page) are whole and pass the freedesktop and AppStream validators.
set -u
build="$1"
src="$2"
version="$3"
IFS=. read -r major minor patch <<<"$version"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dest="$work/dest"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "cmake --install failed"
fi
[ "$(ls -A "$dest" 2>/dev/null)" = usr ] || fail "files outside the prefix: $(ls -A "$dest")"
usr="$dest/usr"
share="$usr/share"

# The program finds its modules in the installed tree.
[ "$("$usr/bin/korvo-reader" --version)" = "Korvo Reader v$major.${minor}b$patch" ] 2>/dev/null || fail "installed --version"
"$usr/bin/korvo-reader" --registry "$work/registry.sqlite3" --render "$work/page.png" "$src/samples/guide.txt" \
  >"$work/render.log" 2>&1 || fail "installed --render: $(cat "$work/render.log")"

# The guide that "Help" opens, where the installed program looks for it.
cmp -s "$share/korvo-reader/guide.fb2" "$src/samples/guide.fb2" || fail "the guide is not installed in share/korvo-reader"

# The width and height of a PNG file, from its header.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "not a PNG"; return; }
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", ((($1 * 256 + $2) * 256 + $3) * 256 + $4), ((($5 * 256 + $6) * 256 + $7) * 256 + $8) }'
}

# The desktop entry: valid, opening only what reads as a book, with an icon that is installed.
entry="$share/applications/korvo-reader.desktop"
if [ -f "$entry" ]; then
  out="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate says: $out"
  key() { sed -n "s/^$1=//p" "$entry"; }
  mimes="$(key MimeType | tr ';' '\n' | sed '/^$/d' | sort | tr '\n' ' ')"
  [ "$mimes" = "application/epub+zip application/vnd.palm application/x-fictionbook+xml application/x-palm-database application/x-zip-compressed-fb2 text/plain " ] ||
    fail "MimeType lists: $mimes"
  exec_line="$(key Exec)"
  [ -x "$usr/bin/${exec_line%% *}" ] || fail "Exec runs no installed program: $exec_line"
  grep -Eq ' %[fFuU]$' <<<"$exec_line" || fail "Exec takes no file: $exec_line"
  icon="$(key Icon)"
else
  fail "no desktop entry"
  icon=""
fi

# The icon: the drawing and every PNG size of the hicolor theme, under the entry's name.
hicolor="$share/icons/hicolor"
[ -n "$icon" ] && [ -f "$hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon named '$icon'"
for size in 16 22 24 32 48 64 128 256 512; do
  png="$hicolor/${size}x${size}/apps/$icon.png"
  if [ ! -f "$png" ]; then
    fail "no ${size}x${size} icon"
  else
    [ "$(png_size "$png")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(png_size "$png")"
  fi
done

# The metainfo: valid, this version, launching the entry above, with screenshots of docs/.
metainfo="$share/metainfo/io.github.korvo.Reader.metainfo.xml"
if [ -f "$metainfo" ]; then
  out="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || fail "appstreamcli validate: $out"
  out="$(python3 - "$metainfo" "$version" "$icon" "$src/docs" <<'PY'
import os, struct, sys
import xml.etree.ElementTree as ET
path, version, icon, docs = sys.argv[1:]
root = ET.parse(path).getroot()
releases = [r.get("version") for r in root.iter("release")]
if releases[:1] != [version]:
    print("the newest release is %s, the project is %s" % (releases[:1], version))
if root.findtext("launchable") != "korvo-reader.desktop":
    print("launchable:", root.findtext("launchable"))
if root.findtext("icon") != icon:
    print("icon:", root.findtext("icon"), "but the entry's is", icon)
shots = list(root.iter("image"))
if not shots:
    print("no screenshots")
for image in shots:
    url = image.text.strip()
    name = os.path.join(docs, os.path.basename(url))
    if not url.startswith("https://") or not os.path.isfile(name):
        print("a screenshot not in docs/:", url)
        continue
    with open(name, "rb") as f:
        width, height = struct.unpack(">II", f.read(24)[16:24])
    if (image.get("width"), image.get("height")) != (str(width), str(height)):
        print("%s is %dx%d, said to be %sx%s" % (url, width, height, image.get("width"), image.get("height")))
PY
)"
  [ -z "$out" ] || fail "metainfo: $out"
else
  fail "no metainfo"
fi

# The man page: no warnings from man or groff, and every option of --help in it.
page="$share/man/man1/korvo-reader.1"
if [ -f "$page" ]; then
  warnings="$(MANPAGER=cat MANWIDTH=100 man --warnings -l "$page" 2>&1 >"$work/page.txt")"
  [ -z "$warnings" ] || fail "man --warnings: $warnings"
  warnings="$(groff -man -ww -z "$page" 2>&1)"
  [ -z "$warnings" ] || fail "groff -man -ww: $warnings"
  options="$("$usr/bin/korvo-reader" --help | grep -Eo -- '(^|[ [|])--?[a-z][a-z-]*' | sed 's/^[ [|]//' | sort -u)"
  [ -n "$options" ] || fail "no options in --help"
  for option in $options; do
    grep -Eq -- "(^|[^a-z-])$option([^a-z-]|\$)" "$work/page.txt" || fail "the man page leaves out $option"
  done
else
  fail "no man page"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install checks passed"
