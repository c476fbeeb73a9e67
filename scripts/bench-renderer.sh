#!/usr/bin/env bash
# The application's first frame, memory and idle processor time under Xvfb
# (OpenGL drawn by Mesa's llvmpipe), with the scene graph backend it chooses
# at start and with Qt's OpenGL (RHI) renderer forced, in one run; then the
# card drag of the swipe review with each. Each run gets a fresh home with
# setup done, so the dashboard is the first screen.
#
#   scripts/bench-renderer.sh [build-dir] [runs]
#
# First frame: seconds from the process's start to the first frame the scene
# graph reports rendered. Memory: resident and proportional set size 8 s after
# the start. Idle: processor time (user + system) over the next 20 s, as a share
# of one core, the dashboard shown and left alone.
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-3}
APP="$BUILD/kestrelvault"
DRAG="$BUILD/bench/flickdeck_frame_bench"
IDLE="$BUILD/bench/idle_cost_bench"
[ -x "$APP" ] || { echo "build the application first: cmake --build $BUILD --target kestrelvault" >&2; exit 1; }
WORK=$(mktemp -d)
XPID=
cleanup() {
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

. "$(dirname "$0")/bench-display.sh"
start_display
export DISPLAY=":$DISP" QT_QPA_PLATFORM=xcb
echo "display :$DISP"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

fresh_home() {
  local h
  h=$(mktemp -d "$WORK/home.XXXXXX")
  mkdir -p "$h/.config/Kestrelvault" "$h/.local/share" "$h/.cache" "$h/.local/state"
  printf '[General]\nhasCompletedSetup=true\n' > "$h/.config/Kestrelvault/Kestrelvault.conf"
  echo "$h"
}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

run_app() { # $1: label, $2: QT_QUICK_BACKEND or empty
  local home log pid first rss pss a b hz
  home=$(fresh_home)
  log="$home/log"
  hz=$(getconf CLK_TCK)
  (
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
           XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
    export QT_LOGGING_RULES="qt.scenegraph.time.renderloop.debug=true" QT_MESSAGE_PATTERN="%{time process} %{message}"
    if [ -n "$2" ]; then export QT_QUICK_BACKEND="$2"; else unset QT_QUICK_BACKEND; fi
    exec "$APP" >"$log" 2>&1
  ) &
  pid=$!
  sleep 8
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
  a=$(ticks "$pid")
  sleep 20
  b=$(ticks "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  first=$(awk '/Frame rendered|rendered in/ {print $1; exit}' "$log")
  printf "%-28s first frame %6ss  RSS %4d MB  PSS %4d MB  idle %5.2f %%\n" "$1" "${first:-?}" \
    $((rss / 1024)) $((pss / 1024)) "$(python3 -c "print(($b - $a) / $hz / 20 * 100)")"
}

echo "== The application on the dashboard"
for i in $(seq "$RUNS"); do
  run_app "chosen at start (run $i)" ""
  run_app "OpenGL forced (run $i)" rhi
done

if [ -x "$IDLE" ]; then
  echo "== Idle cost of the live screens (idle_cost_bench)"
  for backend in software rhi; do
    echo "-- QT_QUICK_BACKEND=$backend"
    QT_QUICK_BACKEND=$backend "$IDLE" --benchmark_filter='tab:(0|6|10)/' 2>/dev/null | grep -E 'tab:' || true
  done
fi

if [ -x "$DRAG" ]; then
  echo "== Card drag of the swipe review (flickdeck_frame_bench)"
  for backend in software rhi; do
    for i in $(seq "$RUNS"); do
      home=$(fresh_home)
      printf "%-10s " "$backend"
      HOME="$home" QT_QUICK_BACKEND=$backend "$DRAG" 2>/dev/null | tail -1
    done
  done
fi
