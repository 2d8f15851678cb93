#!/usr/bin/env bash
# Times our converter against mammoth (npm, run with node), pandoc and, when
# present, LibreOffice headless, on 2007 word-processing documents:
#   1. every .docx of the shared corpus: total CPU seconds and the ratios;
#   2. generated documents of 20k, 100k and 300k paragraphs (mixed runs, a
#      heading every 50, a list item every 7, a 4x5 table every 100):
#      CPU seconds and peak memory, ours (median of three runs) and the peers.
# usage: bench/compare_word2007.sh [path/to/tessaro]   (run from the repo)
# Installs node/npm/pandoc with apt-get and mammoth with npm into build/peers
# when they are missing; LibreOffice is used only if `soffice` is already
# there and TESSARO_COMPARE_LIBREOFFICE is not 0. SIZES overrides the sizes.
set -u
soffice_on() { [ "${TESSARO_COMPARE_LIBREOFFICE:-1}" != 0 ] && command -v soffice >/dev/null; }
cli=$(readlink -f "${1:-build/tessaro}")
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../shared/corpus/docx"
peers=$(readlink -f "$here/..")/build/peers
work=$(mktemp -d /tmp/tessaro-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Only what is missing: a node from elsewhere must not be replaced.
missing=()
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
command -v pandoc >/dev/null || missing+=(pandoc)
command -v bc >/dev/null || missing+=(bc)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if [ ! -d "$peers/node_modules/mammoth" ]; then
  mkdir -p "$peers" && (cd "$peers" && npm install --silent --no-audit --no-fund mammoth >/dev/null)
fi
export PEERS="$peers"

# CPU seconds (user + system, so that a loaded machine does not count) and
# peak KB of one command: "S KB"; a failed run still counts.
measure() {
  /usr/bin/time -f "%U %S %M" -o "$work/t" "$@" >/dev/null 2>&1
  tail -n 1 "$work/t" | awk '{ printf "%.2f %d\n", $1 + $2, $3 }'
}
ratio() { echo "scale=1; $2 / $1" | bc -l 2>/dev/null || echo "-"; }

echo "== shared corpus (120 s limit per file)"
# One measure over the whole set per converter: per-file runs of a few
# milliseconds would vanish in the clock's granularity.
export cli work here corpus
n=$(ls "$corpus"/*.docx | wc -l)
read -r ours _ < <(measure bash -c 'for f in "$corpus"/*.docx; do timeout 120 "$cli" "$f" "$work/o/$(basename "$f")/index.html"; done')
read -r mam _ < <(measure bash -c 'for f in "$corpus"/*.docx; do timeout 120 node "$here/mammoth_convert.js" "$f" "$work/m/$(basename "$f").html"; done')
read -r pan _ < <(measure bash -c 'for f in "$corpus"/*.docx; do timeout 120 pandoc -s -o "$work/p-$(basename "$f").html" "$f"; done')
lo=0
if soffice_on; then
  read -r lo _ < <(measure bash -c 'for f in "$corpus"/*.docx; do timeout 120 soffice -env:UserInstallation=file://$work/lo-profile --headless --convert-to html --outdir "$work/l/$(basename "$f")" "$f"; done')
fi
printf "files %d\nours %.2f s\nmammoth %.2f s (ours is 1/%s)\npandoc %.2f s (1/%s)\n" \
  "$n" "$ours" "$mam" "$(ratio "$ours" "$mam")" "$pan" "$(ratio "$ours" "$pan")"
soffice_on && printf "libreoffice %.2f s (1/%s)\n" "$lo" "$(ratio "$ours" "$lo")"

echo "== generated documents"
printf "%-10s %-22s %-22s %-22s\n" paragraphs "ours s / MB" "mammoth s / MB" "libreoffice s / MB"
for size in ${SIZES:-20000 100000 300000}; do
  doc="$work/big-$size.docx"
  python3 "$here/make_big_docx.py" "$size" "$doc"
  runs=()
  for i in 1 2 3; do runs+=("$(measure "$cli" "$doc" "$work/big/$size-$i/index.html")"); done
  median=$(printf "%s\n" "${runs[@]}" | sort -n | sed -n 2p)
  read -r os okb <<<"$median"
  read -r ms mkb < <(measure node --max-old-space-size=16000 "$here/mammoth_convert.js" "$doc" "$work/big/m-$size.html")
  lcol="-"
  if soffice_on; then
    read -r ls lkb < <(measure soffice -env:UserInstallation=file://$work/lo-profile --headless --convert-to html --outdir "$work/big/l-$size" "$doc")
    lcol="$ls / $((lkb / 1024))"
  fi
  printf "%-10s %-22s %-22s %-22s\n" "$size" "$os / $((okb / 1024))" "$ms / $((mkb / 1024))" "$lcol"
done
