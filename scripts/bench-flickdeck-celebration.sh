#!/usr/bin/env bash
# The swipe review's level-complete celebration, measured on an X server
# (Xvfb at 1366x768, the OpenGL scene graph on llvmpipe) and offscreen (the
# software scene graph): see bench/FlickdeckCelebrationBench.cpp.
# Usage: scripts/bench-flickdeck-celebration.sh [build folder]   (default: build)
set -euo pipefail
build="${1:-build}"
bench="$build/bench/flickdeck_celebration_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target flickdeck_celebration_bench)" >&2; exit 2; }

display=""
for n in $(seq 80 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

echo "== Xvfb $display (OpenGL scene graph), load average $(cut -d' ' -f1-3 /proc/loadavg)"
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$bench"
echo "== offscreen (software scene graph)"
QT_QPA_PLATFORM=offscreen "$bench"
