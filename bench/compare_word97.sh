#!/usr/bin/env bash
# Times every shared .doc file: ours against wvHtml (Debian package wv) and,
# with --libreoffice, LibreOffice headless. Installs wv when it is missing.
# Prints each converter's total seconds over the set and the ratios; the
# machine's speed drifts, so the peers run side by side, file by file.
#   bench/compare_word97.sh [path/to/tessaro] [--libreoffice]
set -uo pipefail
cli=${1:-build/tessaro}
corpus=${CORPUS:-"$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus/doc"}
with_lo=0
[ "${2:-}" = "--libreoffice" ] && with_lo=1
if ! command -v wvHtml >/dev/null; then
  echo "installing wv" >&2
  (apt-get install -y wv || sudo apt-get install -y wv) >/dev/null 2>&1
fi
command -v wvHtml >/dev/null || { echo "wvHtml is not available" >&2; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
ours=0; wv=0; lo=0; n=0
for f in "$corpus"/*.doc; do
  name=$(basename "$f" .doc); n=$((n+1))
  t0=$(now); timeout 60 "$cli" "$f" "$work/t/$name/index.html" >/dev/null 2>&1; t1=$(now)
  mkdir -p "$work/w/$name"
  timeout 60 wvHtml --targetdir="$work/w/$name" "$f" index.html >/dev/null 2>&1; t2=$(now)
  ours=$(echo "$ours + $t1 - $t0" | bc -l); wv=$(echo "$wv + $t2 - $t1" | bc -l)
  if [ $with_lo -eq 1 ]; then
    t3=$(now); timeout 120 soffice --headless --convert-to html --outdir "$work/l/$name" "$f" >/dev/null 2>&1; t4=$(now)
    lo=$(echo "$lo + $t4 - $t3" | bc -l)
  fi
done
printf 'files %d\nours    %8.2f s\nwvHtml  %8.2f s   ours/wvHtml = 1/%.1f\n' "$n" "$ours" "$wv" "$(echo "$wv / $ours" | bc -l)"
if [ $with_lo -eq 1 ]; then
  printf 'soffice %8.2f s   ours/soffice = 1/%.1f\n' "$lo" "$(echo "$lo / $ours" | bc -l)"
fi
