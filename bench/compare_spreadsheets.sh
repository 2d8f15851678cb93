#!/usr/bin/env bash
# Times our converter against SheetJS (the npm "xlsx" package, run with node)
# and, when present, LibreOffice headless:
#   1. every .xls/.xlsx of the shared corpus, total seconds and the ratio;
#   2. generated workbooks of 10k, 100k and 300k rows x 20 cells, in both
#      formats (the 97-2003 one written by SheetJS, 50,000 rows a sheet):
#      seconds, cells per second and peak memory per cell (ours: the median
#      of three runs).
# usage: bench/compare_spreadsheets.sh [path/to/tessaro]   (run from the repo)
# Installs node/npm with apt-get and SheetJS with npm into build/peers when
# they are missing; LibreOffice is used only if `soffice` is already there
# (and TESSARO_COMPARE_LIBREOFFICE is not 0: it takes some twenty minutes).
set -u
soffice_on() { [ "${TESSARO_COMPARE_LIBREOFFICE:-1}" != 0 ] && command -v soffice >/dev/null; }
cli=$(readlink -f "${1:-build/tessaro}")
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../shared/corpus"
peers=$(readlink -f "$here/..")/build/peers
work=$(mktemp -d /tmp/tessaro-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT

if ! command -v node >/dev/null || ! command -v npm >/dev/null || ! command -v bc >/dev/null || [ ! -x /usr/bin/time ]; then
  apt-get update -qq && apt-get install -y -qq nodejs npm bc time >/dev/null
fi
if [ ! -d "$peers/node_modules/xlsx" ]; then
  mkdir -p "$peers" && (cd "$peers" && npm install --silent --no-audit --no-fund xlsx >/dev/null)
fi
export PEERS="$peers"

# seconds and peak KB of one command: "S KB"; a failed run still counts
# with its time and is listed in $work/failed.
measure() {
  if ! /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>&1; then echo "$*" >> "$work/failed"; fi
  tail -n 1 "$work/t"
}

echo "== shared corpus (per-file conversion, 120 s limit each)"
touch "$work/failed"
ours=0; theirs=0; lo=0; n=0
for f in "$corpus"/xls/* "$corpus"/xlsx/*; do
  [ -f "$f" ] || continue
  rm -rf "$work/o" "$work/s"
  a=$(measure timeout 120 "$cli" -q "$f" "$work/o/index.html" | cut -d' ' -f1)
  b=$(measure timeout 120 node "$here/sheetjs_convert.js" "$f" "$work/s" | cut -d' ' -f1)
  ours=$(echo "$ours + $a" | bc); theirs=$(echo "$theirs + $b" | bc); n=$((n + 1))
  if soffice_on; then
    c=$(measure timeout 120 soffice --headless --convert-to html --outdir "$work/l" "$f" | cut -d' ' -f1)
    lo=$(echo "$lo + $c" | bc)
  fi
done
echo "failed runs: ours $(grep -c "^timeout 120 $cli " "$work/failed" 2>/dev/null), SheetJS $(grep -c "^timeout 120 node " "$work/failed" 2>/dev/null) (damaged and encrypted files fail for both)"
echo "files $n  ours ${ours}s  SheetJS ${theirs}s  ratio ours/SheetJS $(echo "scale=4; $ours / $theirs" | bc)"
soffice_on && echo "LibreOffice ${lo}s  ratio ours/LibreOffice $(echo "scale=4; $ours / $lo" | bc)"

echo "== generated workbooks, 20 columns (numbers, dates, strings)"
printf "%6s %8s %10s %12s %10s %10s %12s %10s\n" format rows ours_s cells/s B/cell sheetjs_s cells/s B/cell
for rows in 10000 100000 300000; do
  for format in xlsx xls; do
    book="$work/big$rows.$format"
    if [ "$format" = xlsx ]; then python3 "$here/make_big_xlsx.py" "$rows" "$book"
    else node --max-old-space-size=8192 "$here/make_big_xls.js" "$rows" "$book"; fi
    cells=$((rows * 20))
    # Ours: the median of three runs (this kind of machine varies by a third
    # from run to run); SheetJS: one run, it takes ten times as long.
    for i in 1 2 3; do rm -rf "$work/o"; measure "$cli" -q "$book" "$work/o/index.html"; done | sort -n > "$work/ours"
    read -r a am < <(sed -n 2p "$work/ours")
    rm -rf "$work/o" "$work/s"
    read -r b bm <<<"$(measure node --max-old-space-size=8192 "$here/sheetjs_convert.js" "$book" "$work/s")"
    printf "%6s %8d %10s %12.0f %10.0f %10s %12.0f %10.0f\n" "$format" "$rows" "$a" "$(echo "$cells / $a" | bc -l)" \
      "$(echo "$am * 1024 / $cells" | bc -l)" "$b" "$(echo "$cells / $b" | bc -l)" "$(echo "$bm * 1024 / $cells" | bc -l)"
    rm -f "$book"
  done
done
