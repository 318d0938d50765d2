#!/bin/sh
# Pictures of the dialogs: the reader on a virtual screen (Xvfb) of each size, each dialog
# opened from its menu with the stylus and the keys, the whole screen taken with
# ImageMagick's import.
#   tools/settings_screenshots.sh build/korvo-reader OUT_FOLDER [BOOK]
# Needs Xvfb, xdotool, ImageMagick and zip. The menus' drop-down buttons sit at the left of
# the command bar: "Tools" at x = 27, "Options" at x = 83, both 14 pixels down.
set -u
BIN=$1
OUT=$2
SAMPLES=$(realpath "$(dirname "$0")/../samples")
BOOK=$(realpath "${3:-$SAMPLES/guide.fb2}")
DISPLAY_NUMBER=${DISPLAY_NUMBER:-97}
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export DISPLAY=:$DISPLAY_NUMBER

# An archive of a few books, for the open-file dialog to show from inside.
mkdir -p "$WORK/library/novels"
cp "$SAMPLES/guide.fb2" "$SAMPLES/guide.txt" "$WORK/library/"
cp "$SAMPLES/guide.txt" "$WORK/library/novels/A long road home.txt"
cp "$SAMPLES/guide.fb2" "$WORK/library/novels/Winter stories.fb2"
(cd "$WORK/library" && zip -qr "$WORK/library.zip" .)

# Opens the menu of the drop-down at x and moves down to its item.
menu() {
  xdotool mousemove "$1" 14 click 1
  sleep 0.5
  i=0
  while [ "$i" -lt "$2" ]; do xdotool key Down; i=$((i + 1)); done
  xdotool key Return
  sleep 1
}
shot() { import -window root "$OUT/$1-$SIZE.png"; }

# name, drop-down x, Down presses in its menu (the first Down reaches the first live item)
DIALOGS="display 83 3
colors 83 6
file-format 83 2
styles 83 7
general 83 10
about 27 6"

for SIZE in 480x640 1280x800; do
  WIDTH=${SIZE%x*}
  HEIGHT=${SIZE#*x}
  Xvfb "$DISPLAY" -screen 0 "${SIZE}x24" -nolisten tcp >/dev/null 2>&1 &
  XVFB=$!
  sleep 1
  REGISTRY="$WORK/registry-$SIZE.sqlite3"
  "$BIN" --registry "$REGISTRY" --set Parameters FrameRect "0,0,$WIDTH,$HEIGHT" >/dev/null
  "$BIN" --registry "$REGISTRY" --set Parameters OpenPath "$WORK/library.zip" >/dev/null
  DICTIONARIES=/home/reader/dictionaries/english-german.dic
  DICTIONARIES=$DICTIONARIES?/media/card/dictionaries/freedict/english-russian-with-examples.dic
  "$BIN" --registry "$REGISTRY" --set Parameters Dictionary "4?$DICTIONARIES" >/dev/null
  "$BIN" --registry "$REGISTRY" "$BOOK" >/dev/null 2>&1 &
  READER=$!
  sleep 2
  echo "$DIALOGS" | while read -r NAME X DOWNS; do
    menu "$X" "$DOWNS"
    shot "$NAME"
    xdotool key Escape
    sleep 0.5
  done

  # Two bookmarks, a few pages apart, then the contents tree with them, all unfolded.
  menu 27 2
  xdotool type "Where the road turns north"
  shot add-bookmark
  xdotool key Tab Return
  sleep 0.5
  xdotool key Next Next Next Next
  menu 27 2
  xdotool type "A word to look up later"
  xdotool key Tab Return
  sleep 0.5
  menu 27 3
  xdotool key asterisk
  sleep 0.5
  shot contents
  xdotool key Escape
  sleep 0.5

  # "Buttons", and "Grab key" over it.
  menu 83 8
  shot buttons
  xdotool key alt+g
  sleep 1
  shot grab-key
  xdotool key Escape
  sleep 0.5
  xdotool key Escape
  sleep 0.5

  # "Dictionaries" / "Configure...", the last item of the submenu, with two dictionaries listed.
  menu 83 9
  xdotool key Up Return
  sleep 1
  shot dictionaries
  xdotool key Escape
  sleep 0.5

  # "Open...", starting inside the archive the folder used last names.
  menu 27 5
  shot open-file
  xdotool key Escape
  sleep 0.5

  kill "$READER"
  wait "$READER" 2>/dev/null
  kill "$XVFB"
  wait "$XVFB" 2>/dev/null
done
