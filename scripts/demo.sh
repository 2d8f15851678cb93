#!/usr/bin/env bash
# Converts every sample document into out/<name>/ and says which page to open.
set -u
cli="$1"; samples="$2"; out="$3"
mkdir -p "$out"
shopt -s nullglob
files=("$samples"/*.xls "$samples"/*.xlsx "$samples"/*.doc "$samples"/*.docx "$samples"/*.ppt "$samples"/*.pptx)
if [ ${#files[@]} -eq 0 ]; then
  echo "demo: no sample documents in $samples/"
  exit 0
fi
ok=0; failed=0; first=""
for f in "${files[@]}"; do
  name=$(basename "$f"); stem="${name%.*}"; ext="${name##*.}"
  dest="$out/${stem}_${ext}"
  rm -rf "$dest"; mkdir -p "$dest"
  # One sample that fails is reported; the others still convert.
  "$cli" -q "$f" "$dest/index.html" >"$dest.log" 2>&1
  rc=$?
  if [ $rc -eq 0 ]; then
    ok=$((ok+1)); echo "converted  $f -> $dest/index.html"
    [ -z "$first" ] && first="$dest/index.html"
  else
    failed=$((failed+1)); echo "failed     $f (exit $rc; see $dest.log): $(grep -m1 "^tessaro:" "$dest.log" || true)"
  fi
done
echo "demo: $ok converted, $failed failed"
if [ -n "$first" ]; then
  echo "Open $(cd "$(dirname "$first")" && pwd)/index.html in a browser."
fi
exit 0
