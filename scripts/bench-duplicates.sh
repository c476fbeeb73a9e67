#!/usr/bin/env bash
# Times the duplicate finder's engine (build/tests/find_duplicates) against
# jdupes, rmlint and fdupes on one generated corpus, in one run, warm cache,
# and checks that its groups equal jdupes's and the corpus's known groups.
#
#   bash scripts/bench-duplicates.sh [corpus folder] [files] [rounds]
#
# The corpus (default /work/tmp-bench/dupes, 100,000 files) is generated on
# the first run and kept; delete it and its ".expected" file when done.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="$(cd "${BUILD_DIR:-build}" && pwd)"
ROOT="${1:-/work/tmp-bench/dupes}"
FILES="${2:-100000}"
ROUNDS="${3:-3}"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT

cmake --build "$BUILD_DIR" --target find_duplicates make_duplicate_corpus >/dev/null
[ -d "$ROOT" ] || "$BUILD_DIR/bench/make_duplicate_corpus" "$ROOT" "$FILES"

# Every tool reads the same warm page cache.
find "$ROOT" -type f -print0 | xargs -0 cat >/dev/null

# Groups as one sorted line each, in sorted order, for comparing tools.
normalise() { perl -00 -ne 'my @l = sort grep { length } split /\n/; print join("\t", @l), "\n" if @l' | LC_ALL=C sort; }

# "kv+digests" is the engine as the screen runs it while some groups are
# ignored or skipped: every group's partial digest is worked out as well.
declare -A CMD=(
  [kestrelvault]="$BUILD_DIR/tests/find_duplicates $ROOT"
  [kv+digests]="$BUILD_DIR/tests/find_duplicates --digests $ROOT"
  [jdupes]="jdupes -r -q $ROOT"
  [rmlint]="rmlint -o fdupes $ROOT"
  [fdupes]="fdupes -r -q $ROOT"
)
ORDER=(kestrelvault kv+digests jdupes rmlint fdupes)

printf '%-13s %10s %10s %12s %8s\n' tool "wall s" "cpu s" "peak MiB" groups
for tool in "${ORDER[@]}"; do
  best=""
  for ((r = 0; r < ROUNDS; r++)); do
    (cd "$OUT" && /usr/bin/time -f '%e %U %S %M' -o "$OUT/$tool.time" ${CMD[$tool]} >"$OUT/$tool.out" 2>/dev/null)
    read -r wall user sys rss <"$OUT/$tool.time"
    line="$wall $(echo "$user + $sys" | bc) $(echo "scale=1; $rss / 1024" | bc)"
    if [ -z "$best" ] || [ "$(echo "$wall < ${best%% *}" | bc)" = 1 ]; then best="$line"; fi
  done
  normalise <"$OUT/$tool.out" >"$OUT/$tool.groups"
  read -r wall cpu mib <<<"$best"
  printf '%-13s %10s %10s %12s %8s\n' "$tool" "$wall" "$cpu" "$mib" "$(wc -l <"$OUT/$tool.groups")"
  echo "$wall" >"$OUT/$tool.wall"
done

for ours in kestrelvault kv+digests; do
  for tool in jdupes rmlint fdupes; do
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
