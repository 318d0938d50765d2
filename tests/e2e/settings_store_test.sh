#!/usr/bin/env bash
# The settings store from the command line when it cannot be written, and files that are no store.
set -u
bin="$1"
work="$(mktemp -d)"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Another program's SQLite database: refused like a file that is no store, and left as it was.
python3 - "$work/other.sqlite3" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE notes(body TEXT)")
db.execute("INSERT INTO notes VALUES('remember the milk')")
db.commit()
db.close()
PY
cp "$work/other.sqlite3" "$work/other.copy"
err="$("$bin" --registry "$work/other.sqlite3" --get Parameters Columns 2>&1 >/dev/null)"
[ $? -eq 1 ] || fail "--get on another program's database: exit code"
[ "$err" = "Can't open settings store '$work/other.sqlite3': not a settings store" ] || fail "--get message: $err"
"$bin" --registry "$work/other.sqlite3" --set Parameters Columns 2 2>/dev/null && fail "--set wrote into it"
cmp -s "$work/other.sqlite3" "$work/other.copy" || fail "another program's database was changed"
[ -e "$work/other.sqlite3-wal" ] && fail "another program's database was switched to WAL"
printf 'notes\n' > "$work/notes.txt"
err="$("$bin" --registry "$work/notes.txt" --get Parameters Columns 2>&1 >/dev/null)"
[ "$err" = "Can't open settings store '$work/notes.txt': file is not a database" ] || fail "not a database: $err"
[ "$(cat "$work/notes.txt")" = notes ] || fail "a text file named as the store was changed"

# A store that cannot be written is read, and a write to it says why it failed. Root writes
# anywhere, so the checks run as an ordinary user when they can.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 755 "$work"
  else
    echo "skipped: read-only stores (running as root without setpriv)"
  fi
fi
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  run() { "${as_user[@]}" "$bin" "$@"; }
  mkdir "$work/ro"
  [ ${#as_user[@]} -gt 0 ] && chown 65534:65534 "$work/ro"
  store="$work/ro/registry.sqlite3"
  run --registry "$store" --set Parameters Columns 3 || fail "set in a writable folder"
  run --registry "$store" --set Keys List 40 || fail "set the key list"

  # A read-only folder: the WAL side files cannot be made. The reader leaves its log beside the
  # store; a store copied in without one is what such a folder holds, so fold the log in first.
  python3 -c 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.execute("SELECT count(*) FROM sqlite_master").fetchall(); c.close()' "$store"
  [ -e "$store-wal" ] && fail "the log outlived a plain close"
  chmod 555 "$work/ro"
  [ "$(run --registry "$store" --get Parameters Columns)" = 3 ] || fail "get from a store in a read-only folder"
  [ "$(run --registry "$store" --get Keys List)" = 40 ] || fail "get a second value from it"
  err="$(run --registry "$store" --set Parameters Columns 4 2>&1 >/dev/null)"
  [ $? -eq 1 ] || fail "set into a read-only folder: exit code"
  case "$err" in "Can't write setting Parameters Columns: "?*) ;; *) fail "set into a read-only folder: $err" ;; esac
  [ "$(run --registry "$store" --get Parameters Columns)" = 3 ] || fail "the failed set changed the value"

  # A read-only file in a folder that can be written.
  chmod 755 "$work/ro"
  chmod 444 "$store"
  [ "$(run --registry "$store" --get Parameters Columns)" = 3 ] || fail "get from a read-only store file"
  err="$(run --registry "$store" --set Parameters FontFace Serif 2>&1 >/dev/null)"
  [ $? -eq 1 ] || fail "set into a read-only file: exit code"
  case "$err" in "Can't write setting Parameters FontFace: "?*) ;; *) fail "set into a read-only file: $err" ;; esac
  run --registry "$store" --get Parameters FontFace >/dev/null 2>&1 && fail "the failed set stored a value"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all settings store checks passed"
