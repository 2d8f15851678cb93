#!/usr/bin/env bash
# Times every shared presentation (.ppt, or .pptx when asked): ours against
# LibreOffice headless exporting HTML. Prints each converter's total seconds
# over the set, what failed, and the ratio; the machine's speed drifts, so the
# two run side by side, file by file. LibreOffice runs with a profile of its
# own, made once before timing starts, so no run pays for making it.
#   bench/compare_presentations.sh [path/to/tessaro] [ppt|pptx]
set -uo pipefail
cli=${1:-build/tessaro}
ext=${2:-ppt}
case "$ext" in ppt|pptx) ;; *) echo "usage: $0 [tessaro] [ppt|pptx]" >&2; exit 2 ;; esac
corpus=${CORPUS:-"$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus/$ext"}
command -v soffice >/dev/null || { echo "soffice is not available" >&2; exit 1; }
[ -x "$cli" ] || { echo "no converter at $cli" >&2; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
profile="file://$work/profile"
soffice -env:UserInstallation="$profile" --headless --terminate_after_init >/dev/null 2>&1
now() { date +%s.%N; }
ours=0; lo=0; n=0; ours_failed=0; lo_failed=0
for f in "$corpus"/*."$ext"; do
  [ -e "$f" ] || continue
  name=$(basename "$f" ".$ext"); n=$((n+1))
  mkdir -p "$work/t/$name" "$work/l/$name"
  t0=$(now); timeout 60 "$cli" "$f" "$work/t/$name/index.html" >/dev/null 2>&1 || ours_failed=$((ours_failed+1)); t1=$(now)
  timeout 120 soffice -env:UserInstallation="$profile" --headless --convert-to html --outdir "$work/l/$name" "$f" \
    >/dev/null 2>&1; t2=$(now)
  ls "$work/l/$name"/*.htm* >/dev/null 2>&1 || lo_failed=$((lo_failed+1))
  ours=$(echo "$ours + $t1 - $t0" | bc -l); lo=$(echo "$lo + $t2 - $t1" | bc -l)
  rm -rf "$work/t/$name" "$work/l/$name"
done
[ "$n" -gt 0 ] || { echo "no .$ext files in $corpus" >&2; exit 1; }
printf 'files %d (.%s)\nours    %8.2f s   failed %d\nsoffice %8.2f s   failed %d\nours/soffice = 1/%.1f\n' \
  "$n" "$ext" "$ours" "$ours_failed" "$lo" "$lo_failed" "$(echo "$lo / $ours" | bc -l)"
