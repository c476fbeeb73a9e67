#!/usr/bin/env bash
# Times the duplicate finder's engine (build/tests/find_duplicates) against
# jdupes (and, on the default shape, rmlint and fdupes) on one generated
# corpus, in one run, and checks that its groups equal jdupes's and the
# corpus's known groups byte for byte.
#
#   bash scripts/bench-duplicates.sh [--same-size] [--cold] [corpus folder] [files] [rounds]
#
# --same-size: the corpus has seven sizes only, thousands of files each.
# --cold: every run starts with the corpus's pages dropped from the page
#   cache (each file's, through posix_fadvise; DROP_CACHES=1 drops every
#   cache of the machine instead, as root); otherwise the cache is warm.
# Each figure is the median of the rounds (wall seconds, CPU seconds, peak
# resident memory), each tool's runs interleaved with the others'. The corpus
# (default /work/tmp-bench/dupes, 100,000 files) is generated on the first
# run and kept; delete it and its ".expected" file when done.
set -euo pipefail
cd "$(dirname "$0")/.."
# The peer tools are not the test command's: installed here when missing.
bash "$(dirname "$0")/install-deps.sh" --bench
BUILD_DIR="$(cd "${BUILD_DIR:-build}" && pwd)"
SHAPE=()
COLD=0
while [ $# -gt 0 ]; do
  case "$1" in
    --same-size) SHAPE=(--same-size); shift ;;
    --cold) COLD=1; shift ;;
    *) break ;;
  esac
done
ROOT="${1:-/work/tmp-bench/dupes}"
FILES="${2:-100000}"
ROUNDS="${3:-3}"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT

cmake --build "$BUILD_DIR" --target find_duplicates make_duplicate_corpus >/dev/null
[ -d "$ROOT" ] || "$BUILD_DIR/bench/make_duplicate_corpus" "${SHAPE[@]}" "$ROOT" "$FILES"

prepare() {
  if [ "$COLD" = 1 ]; then
    sync
    if [ "${DROP_CACHES:-0}" = 1 ]; then echo 3 >/proc/sys/vm/drop_caches
    else "$BUILD_DIR/bench/make_duplicate_corpus" --evict "$ROOT"; fi
  fi
}
# Every tool reads the same warm page cache.
[ "$COLD" = 1 ] || find "$ROOT" -type f -print0 | xargs -0 cat >/dev/null

# Groups as one sorted line each, in sorted order, for comparing tools.
normalise() { perl -00 -ne 'my @l = sort grep { length } split /\n/; print join("\t", @l), "\n" if @l' | LC_ALL=C sort; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# "kv+digests" is the engine as the screen runs it while some groups are
# ignored or skipped: every group's partial digest is worked out as well.
declare -A CMD=(
  [kestrelvault]="$BUILD_DIR/tests/find_duplicates $ROOT"
  [kv+digests]="$BUILD_DIR/tests/find_duplicates --digests $ROOT"
  [jdupes]="jdupes -r -q $ROOT"
  [rmlint]="rmlint -o fdupes $ROOT"
  [fdupes]="fdupes -r -q $ROOT"
)
if [ ${#SHAPE[@]} -gt 0 ] || [ "$COLD" = 1 ]; then ORDER=(kestrelvault kv+digests jdupes)
else ORDER=(kestrelvault kv+digests jdupes rmlint fdupes); fi

for ((r = 0; r < ROUNDS; r++)); do
  for tool in "${ORDER[@]}"; do
    prepare
    (cd "$OUT" && /usr/bin/time -f '%e %U %S %M' -o "$OUT/$tool.time" ${CMD[$tool]} >"$OUT/$tool.out" 2>/dev/null)
    read -r wall user sys rss <"$OUT/$tool.time"
    echo "$wall" >>"$OUT/$tool.walls"
    echo "$user + $sys" | bc >>"$OUT/$tool.cpus"
    echo "scale=1; $rss / 1024" | bc >>"$OUT/$tool.rss"
  done
done

printf '%-13s %10s %10s %12s %8s\n' tool "wall s" "cpu s" "peak MiB" groups
for tool in "${ORDER[@]}"; do
  normalise <"$OUT/$tool.out" >"$OUT/$tool.groups"
  median <"$OUT/$tool.walls" >"$OUT/$tool.wall"
  printf '%-13s %10s %10s %12s %8s\n' "$tool" "$(cat "$OUT/$tool.wall")" "$(median <"$OUT/$tool.cpus")" \
    "$(median <"$OUT/$tool.rss")" "$(wc -l <"$OUT/$tool.groups")"
done

for ours in kestrelvault kv+digests; do
  for tool in "${ORDER[@]:2}"; do
    printf '%-12s / %-7s wall %.2f\n' "$ours" "$tool" "$(echo "$(cat "$OUT/$ours.wall") / $(cat "$OUT/$tool.wall")" | bc -l)"
  done
done

normalise <"$ROOT.expected" >"$OUT/expected.groups"
status=0
for ours in kestrelvault kv+digests; do
  if cmp -s "$OUT/$ours.groups" "$OUT/jdupes.groups"; then echo "$ours: groups agree with jdupes"; else
    echo "$ours: groups DIFFER from jdupes:"; diff "$OUT/jdupes.groups" "$OUT/$ours.groups" | head -20; status=1; fi
done
if cmp -s "$OUT/kestrelvault.groups" "$OUT/expected.groups"; then echo "groups agree with the corpus's known groups"; else
  echo "groups DIFFER from the known groups:"; diff "$OUT/expected.groups" "$OUT/kestrelvault.groups" | head -20; status=1; fi
exit $status
