#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the fuzzers
# need, and only those that are missing. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake make pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev libzzip-dev zlib1g-dev libssl-dev libpng-dev
  libwmf-dev libwmf-bin libgd-dev libgdchart-gd2-noxpm-dev
  librsvg2-dev libcairo2-dev libemf2svg-dev
  clang libclang-rt-dev
  gsfonts fonts-liberation fonts-dejavu-core
  chromium python3-pil
  locales
)

# The tests read numbers under a comma-decimal locale too.
ensure_test_locale() {
  if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then return 0; fi
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
    echo "setup: need root to generate the de_DE.UTF-8 locale" >&2; return 0
  fi
  local s=""
  [ "$(id -u)" -ne 0 ] && s="sudo"
  echo "setup: generating the de_DE.UTF-8 locale"
  $s localedef -i de_DE -f UTF-8 de_DE.UTF-8
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  ensure_test_locale
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup: need root to install: ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_test_locale
