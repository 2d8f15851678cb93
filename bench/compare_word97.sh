#!/usr/bin/env bash
# Times every shared .doc file: ours against wvHtml (Debian package wv) and,
# with --libreoffice, LibreOffice headless. Installs wv when it is missing.
# Prints each converter's total CPU seconds (user + system, so that a loaded
# machine does not blur them) over the set and the ratios; the peers run
# side by side, file by file.
#   bench/compare_word97.sh [path/to/tessaro] [--libreoffice]
set -uo pipefail
cli=${1:-build/tessaro}
corpus=${CORPUS:-"$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus/doc"}
with_lo=0
[ "${2:-}" = "--libreoffice" ] && with_lo=1
missing=()
command -v wvHtml >/dev/null || missing+=(wv)
command -v bc >/dev/null || missing+=(bc)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}" >&2
  (apt-get install -y "${missing[@]}" || sudo apt-get install -y "${missing[@]}") >/dev/null 2>&1
fi
command -v wvHtml >/dev/null || { echo "wvHtml is not available" >&2; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
# CPU seconds of a whole run over the set, every child included: one
# measure over many small files keeps the clock's granularity out.
cpu() {
  /usr/bin/time -f "%U %S" -o "$work/cpu" "$@" >/dev/null 2>&1
  tail -n 1 "$work/cpu" | awk '{ printf "%.3f\n", $1 + $2 }'
}
export cli work
n=$(ls "$corpus"/*.doc | wc -l)
ours=$(cpu bash -c 'for f in "$0"/*.doc; do b=$(basename "$f" .doc); timeout 60 "$cli" "$f" "$work/ours/$b/index.html" || echo "$b" >> "$work/ours-failed"; done' "$corpus")
wv=$(cpu bash -c 'for f in "$0"/*.doc; do b=$(basename "$f" .doc); mkdir -p "$work/w/$b"; timeout 60 wvHtml --targetdir="$work/w/$b" "$f" index.html || echo "$b" >> "$work/wv-failed"; done' "$corpus")
# The loop itself (bash, basename, timeout) with a converter that does
# nothing: its cost is the harness's, taken off both sides.
loop=$(cpu bash -c 'for f in "$0"/*.doc; do b=$(basename "$f" .doc); mkdir -p "$work/n/$b"; timeout 60 true "$f" || :; done' "$corpus")
lo=0
if [ $with_lo -eq 1 ]; then
  lo=$(cpu bash -c 'for f in "$0"/*.doc; do b=$(basename "$f" .doc); timeout 120 soffice -env:UserInstallation=file://$work/lo-profile --headless --convert-to html --outdir "$work/l/$b" "$f"; done' "$corpus")
fi
# A converter that fails fast looks fast: the failures are listed.
printf 'files %d   failed: ours %d, wvHtml %d\n' "$n" "$(cat "$work/ours-failed" 2>/dev/null | wc -l)" "$(cat "$work/wv-failed" 2>/dev/null | wc -l)"
printf 'ours    %8.2f s\nwvHtml  %8.2f s   ours/wvHtml = 1/%.1f\n' "$ours" "$wv" "$(echo "$wv / $ours" | bc -l)"
printf 'loop    %8.2f s   without it: ours %.2f s, wvHtml %.2f s, ours/wvHtml = 1/%.1f\n' "$loop" \
  "$(echo "$ours - $loop" | bc -l)" "$(echo "$wv - $loop" | bc -l)" "$(echo "($wv - $loop) / ($ours - $loop)" | bc -l)"
if [ $with_lo -eq 1 ]; then
  printf 'soffice %8.2f s   ours/soffice = 1/%.1f\n' "$lo" "$(echo "$lo / $ours" | bc -l)"
fi
