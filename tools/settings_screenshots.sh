#!/bin/sh
# Pictures of the settings dialogs: the reader on a virtual screen (Xvfb) of each size, each
# dialog opened from its menu with the stylus and the keys, the whole screen taken with
# ImageMagick's import.
#   tools/settings_screenshots.sh build/korvo-reader OUT_FOLDER [BOOK]
# Needs Xvfb, xdotool and ImageMagick. The menus' drop-down buttons sit at the left of the
# command bar: "Tools" at x = 27, "Options" at x = 83, both 14 pixels down.
set -u
BIN=$1
OUT=$2
BOOK=$(realpath "${3:-$(dirname "$0")/../samples/guide.fb2}")
DISPLAY_NUMBER=${DISPLAY_NUMBER:-97}
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export DISPLAY=:$DISPLAY_NUMBER

# name, drop-down x, Down presses in its menu
DIALOGS="display 83 3
colors 83 5
file-format 83 2
general 83 7
about 27 3"

for SIZE in 480x640 1280x800; do
  WIDTH=${SIZE%x*}
  HEIGHT=${SIZE#*x}
  Xvfb "$DISPLAY" -screen 0 "${SIZE}x24" -nolisten tcp >/dev/null 2>&1 &
  XVFB=$!
  sleep 1
  REGISTRY="$WORK/registry-$SIZE.sqlite3"
  "$BIN" --registry "$REGISTRY" --set Parameters FrameRect "0,0,$WIDTH,$HEIGHT" >/dev/null
  "$BIN" --registry "$REGISTRY" "$BOOK" >/dev/null 2>&1 &
  READER=$!
  sleep 2
  echo "$DIALOGS" | while read -r NAME X DOWNS; do
    xdotool mousemove "$X" 14 click 1
    sleep 0.5
    i=0
    while [ "$i" -lt "$DOWNS" ]; do xdotool key Down; i=$((i + 1)); done
    xdotool key Return
    sleep 1
    import -window root "$OUT/$NAME-$SIZE.png"
    xdotool key Escape
    sleep 0.5
  done
  kill "$READER"
  wait "$READER" 2>/dev/null
  kill "$XVFB"
  wait "$XVFB" 2>/dev/null
done
