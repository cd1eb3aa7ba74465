# Sourced: starts a private Xvfb and a persistent wineserver, and stops
# both (by their own process ids) when the calling script exits.
start_display() {
  local n
  for n in $(seq 91 199); do
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break
    kill -0 "$XVFB_PID" 2>/dev/null || { echo "Xvfb failed to start on $DISPLAY" >&2; return 1; }
    sleep 0.1
  done
  trap stop_display EXIT
  start_wine_session
}

# A persistent server and Wine's session processes (services, desktop)
# with stdio of their own: started by the first test instead, they would
# inherit the test runner's output pipe and keep it open.
start_wine_session() {
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  (wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &)
}

stop_display() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  true
}
