#!/usr/bin/env bash
# The scattered-file query engine against find, fd and ripgrep on one
# generated home-like tree (200,000 files, 5,000 text documents), in one run.
# Each figure is the median of RUNS runs (wall seconds; ours also CPU seconds
# of all threads; peak resident memory of ours and of ripgrep). After the
# content queries: the text cache's size against the documents' text, and
# the write calls of one first scan (with strace). Checks that every tool
# finds the same files. The tree goes in a new folder inside PARENT (the
# temporary folder unless given). Usage:
#   bash scripts/bench-scattered-search.sh [build-dir] [runs] [parent]
set -euo pipefail
cd "$(dirname "$0")/.."
# The peer tools are not the test command's: installed here when missing.
bash "$(dirname "$0")/install-deps.sh" --bench
BUILD="${1:-build}"
RUNS="${2:-5}"
PARENT="${3:-${TMPDIR:-/tmp}}"
cmake --build "$BUILD" --target scattered_search_bench >/dev/null
TOOL="$BUILD/bench/scattered_search_bench"
WORK="$(mktemp -d "$PARENT/kvbench-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
TREE="$WORK/home"
export XDG_CACHE_HOME="$WORK/cache"
"$TOOL" generate "$TREE"
FD="$(command -v fdfind || command -v fd)"
KEYWORDS=(invoice passport mortgage budget)

median() { sort -n | awk '{v[NR]=$1} END {printf "%.3f", v[int((NR+1)/2)]}'; }
now() { date +%s.%N; }
# label, output file, command...: the peer's median wall time.
peer() {
    local label="$1" out="$2"; shift 2
    local t0 t1
    for _ in $(seq "$RUNS"); do
        t0=$(now); /usr/bin/time -f '%M' -o "$WORK/peer-rss" "$@" > "$out"; t1=$(now)
        echo "$t1 - $t0 $(cat "$WORK/peer-rss")" | awk '{printf "%.3f %d\n", $1 - $3, $4}'
    done > "$WORK/peer.txt"
    printf '%-40s %s s, peak %s MiB\n' "$label" "$(awk '{print $1}' "$WORK/peer.txt" | median)" \
        "$(awk '{printf "%.1f\n", $2 / 1024}' "$WORK/peer.txt" | median)"
}
# label, output file, "fresh" to start each run with no caches, tool arguments...
ours() {
    local label="$1" out="$2" fresh="$3"; shift 3
    for _ in $(seq "$RUNS"); do
        [ "$fresh" = fresh ] && rm -rf "$XDG_CACHE_HOME"
        /usr/bin/time -f '%M' -o "$WORK/rss" "$TOOL" "$@" 2>&1 >"$out" | tail -1 | tr '\n' ' '
        cat "$WORK/rss"
    done > "$WORK/runs.txt"
    printf '%-40s %s s (CPU %s s), peak %s MiB; %s\n' "$label" "$(awk '{print $1}' "$WORK/runs.txt" | median)" \
        "$(awk '{gsub(/[(),]/, "", $4); print $4}' "$WORK/runs.txt" | median)" \
        "$(awk '{printf "%.1f\n", $NF / 1024}' "$WORK/runs.txt" | median)" \
        "$(tail -1 "$WORK/runs.txt" | cut -d, -f3- | awk '{$NF=""; print}')"
}
same() { # ours, peer...
    local mine="$1"; shift
    for f in "$@"; do
        sort -o "$f" "$f"
        cmp -s "$mine" "$f" || { echo "DIFFERENT from $f"; exit 1; }
    done
    echo "same $(wc -l < "$mine") files"
}

# Warm the page cache for every tool alike.
find "$TREE" -type f > /dev/null
rg -l -i -g '*.txt' xyz "$TREE" > /dev/null || true

echo "== file names: *invoice* =="
peer "find -iname" "$WORK/find.txt" find "$TREE" -type f -iname '*invoice*'
peer "fdfind -u -i" "$WORK/fd.txt" "$FD" -u -i -t f invoice "$TREE"
ours "ours, no folder listings kept" "$WORK/ours-name.txt" fresh name "$TREE" '*invoice*'
ours "ours, folder listings kept" "$WORK/ours-name2.txt" kept name "$TREE" '*invoice*'
same "$WORK/ours-name.txt" "$WORK/find.txt" "$WORK/fd.txt" "$WORK/ours-name2.txt"

echo "== text content: ${KEYWORDS[*]} in *.txt =="
RG=(rg -l -i -g '*.txt'); for k in "${KEYWORDS[@]}"; do RG+=(-e "$k"); done
peer "rg -l -i" "$WORK/rg.txt" "${RG[@]}" "$TREE"
ours "first scan (no caches)" "$WORK/ours-1.txt" fresh content "$TREE" "${KEYWORDS[@]}"
ours "second scan (caches kept)" "$WORK/ours-2.txt" kept content "$TREE" "${KEYWORDS[@]}"
same "$WORK/ours-1.txt" "$WORK/rg.txt" "$WORK/ours-2.txt"

echo "== the text cache =="
TEXT=$(find "$TREE" -name '*.txt' -print0 | xargs -0 cat | wc -c)
rm -rf "$XDG_CACHE_HOME"
if command -v strace >/dev/null; then
    # SQLite writes with pwrite64 only (the folder listings go out with write).
    strace -f -qq -c -e trace=pwrite64 -o "$WORK/strace.txt" \
        "$TOOL" content "$TREE" "${KEYWORDS[@]}" >/dev/null 2>&1
    printf 'text cache writes of a first scan: %s pwrite64 calls for 5,000 documents\n' \
        "$(awk '/total/ {print $3}' "$WORK/strace.txt")"
else
    "$TOOL" content "$TREE" "${KEYWORDS[@]}" >/dev/null 2>&1
fi
"$TOOL" content "$TREE" "${KEYWORDS[@]}" >/dev/null 2>&1   # the cache folded back into its file
KEPT=$(cat "$XDG_CACHE_HOME"/Kestrelvault/document-text.sqlite{,-wal} 2>/dev/null | wc -c)
printf 'text cache %d bytes for %d bytes of text: %.2f x\n' "$KEPT" "$TEXT" "$(echo "$KEPT / $TEXT" | bc -l)"
