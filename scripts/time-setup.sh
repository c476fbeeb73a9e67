#!/usr/bin/env bash
# Times the README's two commands, in its order, in a fresh clone of this
# repository, phase by phase (packages, configure, application build, test
# build, test run), with an empty compiler cache as a new machine has, and
# prints one table.
#   time-setup.sh [--stress] [clone folder]
#                   (default: a new temporary folder, removed after)
#   --stress        with `stress-ng --cpu 16` running beside both commands
#                   for the whole time (a busy machine; docs/reliability.md)
# Packages already installed on this machine cost only their check: on a new
# machine the first phase also downloads and installs them.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
stress=""
if [ "${1:-}" = "--stress" ]; then
  stress=yes
  shift
fi
dest="${1:-}"
cleanup=""
if [ -z "$dest" ]; then
  dest="$(mktemp -d)/kestrelvault"
  cleanup="$(dirname "$dest")"
fi
stress_pid=""
trap '[ -n "$stress_pid" ] && kill "$stress_pid"; [ -n "$cleanup" ] && rm -rf "$cleanup"; rm -rf "$dest.ccache"' EXIT
if [ -n "$stress" ]; then
  command -v stress-ng >/dev/null || bash "$src/scripts/install-deps.sh" --bench
  stress-ng --cpu 16 --quiet &
  stress_pid=$!
fi
git clone -q "$src" "$dest"
log="$dest.time.log"
export CCACHE_DIR="$dest.ccache"
start=$(date +%s.%N)
(cd "$dest" && bash scripts/run.sh --build-only) >"$log" 2>&1
(cd "$dest" && bash scripts/test.sh) >>"$log" 2>&1 || { tail -40 "$log"; echo "test command failed (log: $log)"; exit 1; }
end=$(date +%s.%N)
tests=$(grep -Eo '[0-9]+ tests failed out of [0-9]+|tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
[ -n "$stress" ] && echo "Beside: stress-ng --cpu 16"
echo "Machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GB, $(. /etc/os-release && echo "$PRETTY_NAME"), load at end $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Tests: $tests"
# Each "[phase T] name" line starts a phase; the next one ends it.
grep -E '^\[phase [0-9.]+\] ' "$log" | awk -v end="$end" -v start="$start" '
  { t[NR] = substr($2, 1, length($2) - 1); n[NR] = $3 }
  END {
    cmd = "run.sh"
    printf "%-10s %-18s %8s\n", "command", "phase", "seconds"
    for (i = 1; i <= NR; i++) {
      if (n[i] == "done") { cmd = "test.sh"; continue }
      stop = (i < NR) ? t[i + 1] : end
      printf "%-10s %-18s %8.0f\n", cmd, n[i], stop - t[i]
    }
    printf "%-10s %-18s %8.0f\n", "both", "total", end - start
  }'
