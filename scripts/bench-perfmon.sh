#!/usr/bin/env bash
# The performance screen's readings and costs beside the system's own tools,
# in one run:
#   1. one process-list refresh with 1,000 extra processes running, against
#      `ps -e -o pid,rss,comm` and `top -b -n 1` (CPU seconds per run);
#   2. total processor load under a stress-ng load, against `mpstat 1 1`
#      measured over the same second;
#   3. memory in use, against the "used" column of `free -b`;
#   4. bytes moved on the disk holding $BENCH_DIR (default: the build folder),
#      against what `dd oflag=direct` writes there.
# The tick's own CPU cost is bench/PerfmonTickBench.cpp (perfmon_tick_bench).
# Usage: scripts/bench-perfmon.sh [build-dir]
set -euo pipefail
# The peer tools are not the test command's: installed here when missing.
bash "$(dirname "$0")/install-deps.sh" --bench
BUILD=${1:-build}
PROBE="$BUILD/bench/perfmon_probe"
[ -x "$PROBE" ] || { echo "build perfmon_probe first: cmake --build $BUILD --target perfmon_probe" >&2; exit 1; }
WORK=$(mktemp -d "${BENCH_DIR:-$BUILD}/perfmon-bench.XXXXXX")
PIDS=()
cleanup() {
  [ ${#PIDS[@]} -gt 0 ] && kill "${PIDS[@]}" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# CPU seconds (user + system) that `$@` costs, averaged over $RUNS runs.
RUNS=20
cpu_of() {
  python3 - "$RUNS" "$@" <<'PY'
import resource, subprocess, sys
runs = int(sys.argv[1]); cmd = sys.argv[2:]
before = resource.getrusage(resource.RUSAGE_CHILDREN)
for _ in range(runs):
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
after = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.6f" % ((after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) / runs))
PY
}

echo "== 1. Process list with 1,000 extra processes"
for _ in $(seq 1000); do sleep 600 & PIDS+=($!); done
sleep 1
echo "processes now: $(ls -d /proc/[0-9]* | wc -l)"
read -r ours listed < <("$PROBE" processes "$RUNS")
ps_cpu=$(cpu_of ps -e -o pid,rss,comm)
top_cpu=$(cpu_of top -b -n 1)
printf "%-34s %10s\n" "refresh" "CPU s/run"
printf "%-34s %10s\n" "our refresh ($listed rows)" "$ours"
printf "%-34s %10s\n" "ps -e -o pid,rss,comm" "$ps_cpu"
printf "%-34s %10s\n" "top -b -n 1" "$top_cpu"
kill "${PIDS[@]}" 2>/dev/null || true
wait 2>/dev/null || true
PIDS=()

echo "== 2. Total processor load under stress-ng (our reading vs mpstat, same second)"
stress-ng --cpu "$(( $(nproc) / 2 ))" --cpu-load 70 --timeout 30s >/dev/null 2>&1 & PIDS+=($!)
sleep 3
for i in 1 2 3 4 5; do
  mp=$(mktemp "$WORK/mpstat.XXXXXX")
  LC_ALL=C mpstat 1 1 > "$mp" & m=$!
  ours=$("$PROBE" cpu 1)
  wait $m
  theirs=$(awk '/^Average: +all/ {print 100 - $NF - $6}' "$mp")
  printf "sample %d: ours %6.2f %%  mpstat %6.2f %%  difference %5.2f points\n" "$i" "$ours" "$theirs" \
    "$(python3 -c "print(abs($ours - $theirs))")"
done
kill "${PIDS[@]}" 2>/dev/null || true
wait 2>/dev/null || true
PIDS=()

echo "== 3. Memory in use (ours vs free -b, back to back)"
for i in 1 2 3; do
  ours=$("$PROBE" memory)
  theirs=$(LC_ALL=C free -b | awk '/^Mem:/ {print $3}')
  printf "sample %d: ours %d  free %d  difference %.3f %%\n" "$i" "$ours" "$theirs" \
    "$(python3 -c "print(abs($ours - $theirs) / $theirs * 100)")"
done

echo "== 4. Disk throughput (ours vs dd oflag=direct)"
disk=$(lsblk -no pkname "$(df --output=source "$WORK" | tail -1)" 2>/dev/null || true)
[ -n "$disk" ] || disk=$(basename "$(df --output=source "$WORK" | tail -1)")
BYTES=$((2048 * 1048576))
"$PROBE" disk 14 > "$WORK/disk.txt" & p=$!
sleep 1.5
dd if=/dev/zero of="$WORK/dd.bin" bs=1M count=2048 oflag=direct status=none
wait $p
ours=$(awk -v d="$disk" '$1 == d {print $2}' "$WORK/disk.txt")
printf "disk %s: dd wrote %d bytes; ours counted %s bytes over the run (%.2f %% of dd's)\n" "$disk" "$BYTES" "$ours" \
  "$(python3 -c "print(${ours:-0} / $BYTES * 100)")"
