#!/usr/bin/env bash
# Each mode starts only what it needs: the modes that only read load no Qt, --render loads Qt's
# painting but not its widgets; a part of the program that is missing is reported. And the
# window reports its first painted page on KORVO_PAINTED_FD, which the start-up benchmark times.
set -u
bin="$1"
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reg="$work/registry.sqlite3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sample="$here/samples/guide.fb2"

# The shared libraries a run loaded, as the dynamic loader reports them.
loaded() { LD_DEBUG=libs "$@" 2>&1 >/dev/null | grep -o 'calling init: [^ ]*' | sed 's/.*\///'; }

for mode in "--dump $sample" "--info $sample" "--get Parameters Columns" "--define word --dictionary $work/none.dic"; do
  qt="$(loaded "$bin" --registry "$reg" $mode | grep '^libQt' | tr '\n' ' ')"
  [ -z "$qt" ] || fail "'$mode' loaded $qt"
done
libs="$(loaded "$bin" --registry "$reg" --render "$work/page.png" "$sample")"
grep -q '^libQt6Gui' <<<"$libs" || fail "--render without Qt Gui: $(tr '\n' ' ' <<<"$libs")"
extra="$(grep -E '^libQt6(Widgets|Network)' <<<"$libs" | tr '\n' ' ')"
[ -z "$extra" ] || fail "--render loaded $extra"
[ -s "$work/page.png" ] || fail "--render wrote no page"

# The program alone, without its modules: the modes that only read still work, the others say why not.
mkdir "$work/alone"
cp "$bin" "$work/alone/"
alone="$work/alone/$(basename "$bin")"
"$alone" --registry "$reg" --dump "$sample" | grep -q . || fail "--dump needs a module"
err="$("$alone" --registry "$reg" --render "$work/x.png" "$sample" 2>&1)"
[ $? -eq 1 ] && grep -q "^korvo-reader: a part of the program does not load:" <<<"$err" ||
  fail "--render without its module: $err"
err="$(QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" timeout 20 "$alone" --registry "$reg" "$sample" 2>&1)"
[ $? -eq 1 ] && grep -q "korvo-reader-window.so" <<<"$err" || fail "the window without its module: $err"

# One byte on the descriptor once the book's first page is painted, and the window runs on.
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" KORVO_PAINTED_FD=3 "$bin" --registry "$reg" "$sample" \
  3>"$work/painted" 2>/dev/null &
pid=$!
for _ in $(seq 200); do
  [ -s "$work/painted" ] && break
  sleep 0.1
done
[ "$(cat "$work/painted" 2>/dev/null)" = "p" ] || fail "no report of the first painted page"
kill -0 "$pid" 2>/dev/null || fail "the window ended after its first page"
kill "$pid" 2>/dev/null
wait "$pid"

if [ "$failures" -ne 0 ]; then
  echo "$failures start-up check(s) failed"
  exit 1
fi
echo "start-up checks passed"
