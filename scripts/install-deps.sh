#!/usr/bin/env bash
# Installs the Debian packages the reader builds, tests and benchmarks with (rsvg-convert renders
# the icon; the validators check the installed desktop entry, metainfo and man page); with --fuzz, also
# clang and its runtime libraries (libFuzzer and the sanitizers) for `make fuzz`; with --bench,
# the programs bench/compare.sh measures the reader against, and hyperfine to time them.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  zlib1g-dev libexpat1-dev libpng-dev libjpeg62-turbo-dev
  libsqlite3-dev libicu-dev
  qt6-base-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus-daemon
  hunspell-ru
  libhyphen-dev
  hyphen-en-us hyphen-en-gb hyphen-de hyphen-fr hyphen-es hyphen-it hyphen-pt-pt hyphen-pt-br hyphen-nl
  hyphen-pl hyphen-cs hyphen-uk hyphen-ru hyphen-sv hyphen-hu hyphen-af hyphen-be hyphen-bg hyphen-ca
  hyphen-da hyphen-el hyphen-gl hyphen-hr hyphen-id hyphen-is hyphen-lt hyphen-lv hyphen-mn hyphen-no
  hyphen-ro hyphen-sk hyphen-sl hyphen-sr hyphen-zu
  python3
  librsvg2-bin
  desktop-file-utils appstream man-db groff-base
)
case "${1:-}" in
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  --bench) packages+=(pandoc mupdf-tools expat hyperfine) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || true
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
