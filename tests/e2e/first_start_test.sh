#!/usr/bin/env bash
# The first start of the window on offscreen screens of several sizes and pixel ratios: a
# desktop's screen gets desktop settings, a handheld's keeps the built-in ones (nothing is
# written); the window stays inside the screen; a second start keeps what the first wrote and
# what the user set in between.
set -u
bin="$1"
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sample="$here/samples/guide.txt"

# Runs the window on a screen of W×H device pixels at ratio R until it has shown its page, then
# ends it as "Exit" does (it keeps its frame).
run() {
  local reg="$1" w="$2" h="$3" r="$4"
  printf '{"screens":[{"name":"s","x":0,"y":0,"width":%d,"height":%d,"logicalDpi":96,"logicalBaseDpi":96,"dpr":%d}]}\n' \
    $((w / r)) $((h / r)) "$r" >"$work/screen.json"
  rm -f "$work/painted"
  QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" XDG_RUNTIME_DIR="$work" KORVO_PAINTED_FD=3 \
    "$bin" --registry "$reg" "$sample" 3>"$work/painted" 2>/dev/null &
  local pid=$!
  for _ in $(seq 200); do
    [ -s "$work/painted" ] && break
    sleep 0.05
  done
  [ -s "$work/painted" ] || fail "${w}x${h}@$r: no page painted"
  kill "$pid" 2>/dev/null
  wait "$pid"
}
get() { "$bin" --registry "$1" --get Parameters "$2" 2>/dev/null; }
display="FontFace FontSize FontBold Margins Justify Hyphenate ShowProgress ProgressBar Columns"
settings() { for n in $display; do printf '%s=%s ' "$n" "$(get "$1" "$n")"; done; }

# Size and ratio, then whether it is a desktop to the layout (wider and taller than 800 there).
for screen in "480 640 1 no" "480 640 2 no" "800 600 1 no" "800 600 2 no" "1920 1080 1 yes" \
              "1920 1080 2 no" "3840 2160 1 yes" "3840 2160 2 yes"; do
  read -r w h r desktop <<<"$screen"
  name="${w}x${h}@$r"
  reg="$work/$name.sqlite3"
  run "$reg" "$w" "$h" "$r"
  if [ "$desktop" = no ]; then
    [ -z "$(get "$reg" FontFace)$(get "$reg" FontSize)$(get "$reg" Hyphenate)" ] ||
      fail "$name: a handheld's first start wrote $(settings "$reg")"
  else
    face="$(get "$reg" FontFace)"
    fc-list : family | tr ',' '\n' | grep -qx "$face" || fail "$name: face '$face' is not installed"
    [ "$(get "$reg" FontSize)" = 15 ] && [ "$(get "$reg" FontBold)" = 0 ] && [ "$(get "$reg" Hyphenate)" = 1 ] ||
      fail "$name: $(settings "$reg")"
  fi
  # The frame it kept lies inside the screen (in device-independent pixels).
  IFS=, read -r x y fw fh <<<"$(get "$reg" FrameRect)"
  if [ -z "${fh:-}" ] || [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + fw)) -gt $((w / r)) ] ||
     [ $((y + fh)) -gt $((h / r)) ]; then
    fail "$name: frame '$(get "$reg" FrameRect)' not inside $((w / r))x$((h / r))"
  fi
done

# A second start keeps what the first wrote and what the user set in between, on a larger screen too.
reg="$work/1920x1080@1.sqlite3"
"$bin" --registry "$reg" --set Parameters FontSize 21 >/dev/null
before="$(settings "$reg")"
run "$reg" 3840 2160 1
[ "$(settings "$reg")" = "$before" ] || fail "second start: '$before' became '$(settings "$reg")'"

# A frame remembered from a larger screen is brought inside a small one.
reg="$work/480x640@1.sqlite3"
"$bin" --registry "$reg" --set Parameters FrameRect "100,100,1900,1000" >/dev/null
run "$reg" 800 600 1
IFS=, read -r x y fw fh <<<"$(get "$reg" FrameRect)"
[ "$fw" -le 800 ] && [ "$fh" -le 600 ] && [ $((x + fw)) -le 800 ] && [ $((y + fh)) -le 600 ] ||
  fail "a large remembered frame on 800x600: $(get "$reg" FrameRect)"
[ -z "$(get "$reg" FontSize)" ] || fail "the handheld store gained display settings"

if [ "$failures" -ne 0 ]; then
  echo "$failures first-start check(s) failed"
  exit 1
fi
echo "first-start checks passed"
