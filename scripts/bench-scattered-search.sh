#!/usr/bin/env bash
# The scattered-file query engine against find, fd and ripgrep on one
# generated home-like tree (200,000 files, 5,000 text documents), in one run.
# Checks that every tool finds the same files. Usage:
#   bash scripts/bench-scattered-search.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
cmake --build "$BUILD" --target scattered_search_bench >/dev/null
TOOL="$BUILD/bench/scattered_search_bench"
WORK="$(mktemp -d /tmp/kvbench-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
TREE="$WORK/home"
export XDG_CACHE_HOME="$WORK/cache"
"$TOOL" generate "$TREE"
FD="$(command -v fdfind || command -v fd)"

now() { date +%s.%N; }
timed() { # label, output file, command...
    local label="$1" out="$2"; shift 2
    local t0 t1
    t0=$(now); "$@" > "$out"; t1=$(now)
    printf '%-34s %.3f s\n' "$label" "$(echo "$t1 - $t0" | bc -l)"
}

# Warm the page cache for every tool alike.
find "$TREE" -type f > /dev/null
rg -l -i -g '*.txt' xyz "$TREE" > /dev/null || true

echo "== file names: *invoice* =="
timed "find -iname" "$WORK/find.txt" find "$TREE" -type f -iname '*invoice*'
timed "fdfind -u -i" "$WORK/fd.txt" "$FD" -u -i -t f invoice "$TREE"
"$TOOL" name "$TREE" '*invoice*' > "$WORK/ours-name.txt"
sort -o "$WORK/find.txt" "$WORK/find.txt"; sort -o "$WORK/fd.txt" "$WORK/fd.txt"
cmp -s "$WORK/find.txt" "$WORK/ours-name.txt" && cmp -s "$WORK/fd.txt" "$WORK/ours-name.txt" \
    && echo "same $(wc -l < "$WORK/find.txt") files as find and fd" || { echo "DIFFERENT from find/fd"; exit 1; }

echo "== text content: invoice, passport, mortgage, budget in *.txt =="
timed "rg -l -i" "$WORK/rg.txt" rg -l -i -g '*.txt' -e invoice -e passport -e mortgage -e budget "$TREE"
echo -n "first scan (empty text cache):     "
"$TOOL" content "$TREE" invoice passport mortgage budget 2>&1 >"$WORK/ours-1.txt" | tail -1
echo -n "second scan (text cache):          "
"$TOOL" content "$TREE" invoice passport mortgage budget 2>&1 >"$WORK/ours-2.txt" | tail -1
timed "rg -l -i (again)" "$WORK/rg2.txt" rg -l -i -g '*.txt' -e invoice -e passport -e mortgage -e budget "$TREE"
sort -o "$WORK/rg.txt" "$WORK/rg.txt"
cmp -s "$WORK/rg.txt" "$WORK/ours-1.txt" && cmp -s "$WORK/rg.txt" "$WORK/ours-2.txt" \
    && echo "same $(wc -l < "$WORK/rg.txt") files as ripgrep" || { echo "DIFFERENT from ripgrep"; exit 1; }
