#!/usr/bin/env bash
# `make run` without a display says so at once: nothing is installed, configured or built first.
set -u
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 120 \
  make --no-print-directory -C "$src" run BUILD="$work/build" BOOK=samples/guide.txt 2>&1)"
code=$?
[ "$code" -ne 0 ] && [ "$code" -ne 124 ] || fail "make run without a display: exit code $code"
grep -q '^No display: ' <<<"$out" || fail "make run without a display said: $out"
grep -qx '  xvfb-run make run BOOK=samples/guide.txt' <<<"$out" || fail "no headless way named: $out"
[ -e "$work/build" ] && fail "make run without a display configured or built: $(ls "$work/build" | head -5)"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "make run checks passed"
