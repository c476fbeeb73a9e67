#!/usr/bin/env bash
# The first window on a new home: seconds from the process's start to the
# first frame the scene graph reports (the setup wizard, as a first launch
# shows it), and the resident size once it shows, under Xvfb. Several builds
# can be given; their runs alternate, so the machine's load falls on each
# alike.
#
#   scripts/bench-startup.sh [runs] app [app ...]     (default: 5 runs of build/kestrelvault)
set -euo pipefail
RUNS=${1:-5}
shift || true
APPS=("$@")
[ ${#APPS[@]} -gt 0 ] || APPS=(build/kestrelvault)
for a in "${APPS[@]}"; do [ -x "$a" ] || { echo "no application at $a" >&2; exit 1; }; done
WORK=$(mktemp -d)
XPID=
cleanup() {
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "$0")/bench-display.sh"
start_display
echo "display :$DISP, load average $(cut -d' ' -f1-3 /proc/loadavg)"

run_once() { # $1: application
  local home log pid first rss
  home=$(mktemp -d "$WORK/home.XXXXXX")
  log="$home/log"
  (
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
           XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" DISPLAY=":$DISP" QT_QPA_PLATFORM=xcb
    export QT_LOGGING_RULES="qt.scenegraph.time.renderloop.debug=true" QT_MESSAGE_PATTERN="%{time process} %{message}"
    exec "$1" >"$log" 2>&1
  ) &
  pid=$!
  for _ in $(seq 100); do grep -q "Frame rendered\|rendered in" "$log" 2>/dev/null && break; sleep 0.1; done
  sleep 1
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  first=$(awk '/Frame rendered|rendered in/ {print $1; exit}' "$log")
  printf "%-40s first frame %6ss  resident %4d MB\n" "$1" "${first:-?}" $((rss / 1024))
}

for i in $(seq "$RUNS"); do
  for a in "${APPS[@]}"; do run_once "$a"; done
done
