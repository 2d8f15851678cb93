#!/usr/bin/env bash
# Times our converter against SheetJS (the npm "xlsx" package, run with node)
# and, when present, LibreOffice headless:
#   1. every .xls/.xlsx of the shared corpus, total seconds and the ratio;
#   2. generated workbooks of 10k, 100k and 300k rows x 20 cells, in both
#      formats (the 97-2003 one written by SheetJS, 50,000 rows a sheet),
#      the whole page written (OFFICE_PLUGINS_FILE_SIZE_LIMIT high enough):
#      CPU seconds (user + system), cells per second, bytes of the sheet
#      pages and peak memory per cell; beside them our CPU seconds with the
#      library's default page limit (2 MiB, which measures reading rather
#      than conversion). Ours: the median of three runs. SheetJS writes the
#      whole sheet too; it runs up to TESSARO_COMPARE_SHEETJS_ROWS rows
#      (100000 unless set; 0 for none), being slow on the largest.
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

# CPU seconds (user + system) and peak KB of one command: "S KB".
cpu() {
  if ! /usr/bin/time -f "%U %S %M" -o "$work/t" "$@" >/dev/null 2>&1; then echo "$*" >> "$work/failed"; fi
  tail -n 1 "$work/t" | awk '{ printf "%.2f %d\n", $1 + $2, $3 }'
}

# Bytes of the sheet pages of an output folder (not the entry page).
pagebytes() { find "$1" -name '*.html' ! -name index.html -exec cat {} + 2>/dev/null | wc -c; }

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

echo "== generated workbooks, 20 columns (numbers, dates, strings), whole pages"
sheetjs_rows=${TESSARO_COMPARE_SHEETJS_ROWS:-100000}
printf "%6s %7s | %7s %9s %11s %6s %7s | %8s %9s %6s\n" format rows ours_cpu cells/s page_bytes B/cell cut_cpu sheetjs_cpu cells/s B/cell
for rows in 10000 100000 300000; do
  for format in xlsx xls; do
    book="$work/big$rows.$format"
    if [ "$format" = xlsx ]; then python3 "$here/make_big_xlsx.py" "$rows" "$book"
    else node --max-old-space-size=8192 "$here/make_big_xls.js" "$rows" "$book"; fi
    cells=$((rows * 20))
    # Ours: the median of three runs (this kind of machine varies by a third
    # from run to run), whole pages and cut ones.
    for i in 1 2 3; do
      rm -rf "$work/o"
      echo "$(OFFICE_PLUGINS_FILE_SIZE_LIMIT=4095 cpu "$cli" -q "$book" "$work/o/index.html") $(pagebytes "$work/o")"
    done | sort -n > "$work/ours"
    read -r a am ab < <(sed -n 2p "$work/ours")
    for i in 1 2 3; do rm -rf "$work/o"; OFFICE_PLUGINS_FILE_SIZE_LIMIT=2 cpu "$cli" -q "$book" "$work/o/index.html"; done | sort -n > "$work/cut"
    read -r c _ < <(sed -n 2p "$work/cut")
    b=-; bc_=-; bm_=-
    if [ "$rows" -le "$sheetjs_rows" ]; then
      rm -rf "$work/o" "$work/s"
      read -r b bm <<<"$(cpu node --max-old-space-size=8192 "$here/sheetjs_convert.js" "$book" "$work/s")"
      bc_=$(printf "%.0f" "$(echo "$cells / $b" | bc -l)"); bm_=$(printf "%.0f" "$(echo "$bm * 1024 / $cells" | bc -l)")
    fi
    printf "%6s %7d | %7s %9.0f %11d %6.0f %7s | %8s %9s %6s\n" "$format" "$rows" "$a" "$(echo "$cells / $a" | bc -l)" "$ab" \
      "$(echo "$am * 1024 / $cells" | bc -l)" "$c" "$b" "$bc_" "$bm_"
    rm -f "$book"
  done
done
