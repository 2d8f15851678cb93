#!/usr/bin/env bash
# Converts each hostile workbook of bench/make_hostile.py under /usr/bin/time
# and prints seconds, peak memory and output size per file; a line over the
# bounds (10 s, 1 GiB peak, 256 MiB of output) is flagged with "OVER".
#
# usage: bench/hostile_bounds.sh [TESSARO] [WORK_DIR] [NAME ...]
#   TESSARO   the command (default build/tessaro)
#   WORK_DIR  where the files and outputs go (default /tmp/tessaro-hostile)
#   NAME      only these files (default all); files already made are reused
# A conversion is stopped after HOSTILE_TIMEOUT seconds (default 60, reported
# as a timeout); HOSTILE_MEMORY_MB caps its address space (default none), so
# that measuring an unbounded build does not starve the machine.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tessaro=${1:-build/tessaro}
work=${2:-/tmp/tessaro-hostile}
shift $(( $# > 2 ? 2 : $# ))
timeout_s=${HOSTILE_TIMEOUT:-60}

mkdir -p "$work/in"
missing=()
for name in $(python3 -c "import sys; sys.path.insert(0, '$here'); import make_hostile as m; print(' '.join(n for n, _ in m.FILES))"); do
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
    [ -s "$work/in/$name" ] || missing+=("$name")
    wanted+=("$name")
done
[ ${#missing[@]} -eq 0 ] || python3 "$here/make_hostile.py" "$work/in" "${missing[@]}" > /dev/null

printf '%-36s %9s %8s %10s %12s  %s\n' file input seconds peak_MiB output_MiB verdict
over=0
for name in "${wanted[@]}"; do
    out="$work/out/${name%.*}"
    rm -rf "$out"
    mkdir -p "$out"
    log="$work/${name%.*}.time"
    ( [ -z "${HOSTILE_MEMORY_MB:-}" ] || ulimit -v $((HOSTILE_MEMORY_MB * 1024))
      exec /usr/bin/time -v -o "$log" timeout "$timeout_s" "$tessaro" -q "$work/in/$name" "$out/page.html" ) > "$work/${name%.*}.log" 2>&1
    rc=$?
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s }' "$log")
    peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")
    out_bytes=$(du -sb "$out" | cut -f1)
    in_bytes=$(stat -c %s "$work/in/$name")
    verdict=ok
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then verdict="OVER (timeout)"; fi
    awk -v s="$seconds" 'BEGIN { exit !(s >= 10) }' && verdict="OVER (time)"
    [ "${peak_kb:-0}" -ge $((1024 * 1024)) ] && verdict="OVER (memory)"
    [ "$out_bytes" -ge $((256 * 1024 * 1024)) ] && verdict="OVER (output)"
    [ "$in_bytes" -ge $((2 * 1024 * 1024)) ] && verdict="$verdict (input over 2 MB)"
    case $verdict in OVER*) over=$((over + 1)) ;; esac
    printf '%-36s %9d %8.2f %10.1f %12.2f  %s (exit %d)\n' "$name" "$in_bytes" "$seconds" \
        "$(awk -v k="${peak_kb:-0}" 'BEGIN { print k / 1024 }')" \
        "$(awk -v b="$out_bytes" 'BEGIN { print b / 1048576 }')" "$verdict" "$rc"
done
echo "$over file(s) over the bounds"
[ "$over" -eq 0 ]
