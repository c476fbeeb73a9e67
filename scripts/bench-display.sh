# Sourced by the benchmark scripts that draw on a display: start_display
# starts an Xvfb of its own on a display number nobody uses, waits for its
# socket, and sets DISP and XPID (the caller's exit trap kills XPID).
start_display() {
  DISP=
  for d in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ] || { DISP=$d; break; }
  done
  [ -n "$DISP" ] || { echo "no free display number" >&2; return 1; }
  Xvfb ":$DISP" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XPID=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$DISP" ] && break; sleep 0.1; done
}
