#!/usr/bin/env bash
# The suite beside a demo of scripts/run, as a user has them: the demo
# started on a display of its own keeps running through the suite, a
# second scripts/run and a benchmark run; quitting it from its tray icon's
# menu ends no test run that runs meanwhile, and it saves its settings as
# it quits. The demo runs in $RUN_DIR, whose settings must lack SendIndex=,
# which only Velquin's save writes. Every wait is bounded: a fault fails
# a check instead of holding the run.
#   tests/scripts/alongside-demo.sh <command that runs the suite...>
here=$(cd "$(dirname "$0")" && pwd)
source "$here/assert.sh"
cd "$here/../.."
source scripts/env.sh

demo_log=$scratch/demo.log
demo_script=
stop_demo() {
  [ -n "$demo_script" ] && alive "$demo_script" || return 0
  kill -TERM "$demo_script"
  wait "$demo_script" 2>/dev/null
}
trap 'stop_demo; rm -rf "$scratch"' EXIT

# Whether Pid is Ancestor or runs under it.
descends_from() {
  local pid=$1
  while [ -n "$pid" ] && [ "$pid" -gt 1 ]; do
    [ "$pid" = "$2" ] && return 0
    pid=$(awk '{ print $4 }' "/proc/$pid/stat" 2>/dev/null)
  done
  return 1
}

# The log appears once the demo's script has started.
demo_display() { [ -e "$demo_log" ] && sed -n 's/^display \(:[0-9]*\) .*/\1/p' "$demo_log"; }
demo_window_shows() { [ -n "$(DISPLAY=$(demo_display) xdotool search --name '^Mirquel$' 2>/dev/null)" ]; }
demo_runs() { alive "$demo_script" && demo_window_shows; }

# Quits the demo as a user does: "退出软件" from its tray icon's menu.
quit_demo() {
  local X Y WIDTH HEIGHT SCREEN WINDOW tray
  export DISPLAY
  DISPLAY=$(demo_display)
  tray=$(xdotool search --name '^Wine System Tray$' | head -n 1)
  [ -n "$tray" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$tray")"
  xdotool mousemove $((X + 12)) $((Y + 30)) click 3
  sleep 1
  # The menu opens at the mouse: its second and last item. The display may
  # go with the demo before the click returns.
  xdotool mousemove $((X + 62)) $((Y + 61)) click 1 2>/dev/null
  true
}

expect_not "the run folder's settings lack SendIndex= before the demo" grep -q '^SendIndex=' "$RUN_DIR/ConfigEN.ini"
env -u DISPLAY scripts/run >"$demo_log" 2>&1 &
demo_script=$!
if ! until_within 900 demo_window_shows; then
  cat "$demo_log" >&2
  fail_check "the demo started"
  finish
fi
echo "a demo runs on display $(demo_display) in $RUN_DIR"

timeout 4500 "$@" || fail_check "the suite beside the demo: $*"
expect "the demo survives the suite" demo_runs

second=$(timeout 300 env -u DISPLAY scripts/run 2>&1)
expect_eq "a second scripts/run ends at once" 0 "$?"
expect "saying that the demo runs, and where" grep -qF \
  "demo runs already in $(cd "$RUN_DIR" && pwd -P) (scripts/run, process $demo_script) on display $(demo_display);" <<<"$second"
expect "naming what quits it in both interface languages" grep -qF \
  'Quit it ("退 出" / "Exit", or "退出软件" / "Exit" in its tray icon'"'"'s menu)' <<<"$second"
expect "the demo survives a second scripts/run" demo_runs

timeout 900 scripts/bench --runs 1 bench_start >"$scratch/bench.log" 2>&1 ||
  { cat "$scratch/bench.log" >&2; fail_check "a benchmark run beside the demo"; }
expect "the demo survives the benchmarks" demo_runs

# A test run in its session while the demo quits.
scripts/test -R '^(viewer|skin)$' >"$scratch/tests.log" 2>&1 &
tests=$!
# Its own session is started and its own ctest runs.
test_run_runs() {
  local folder pid
  for folder in "$BUILD_DIR"/sessions/test.*/; do
    read -r pid _ 2>/dev/null <"$folder/owner" && [ "$pid" = "$tests" ] && [ -e "$folder/prefix/system.reg" ] || continue
    for pid in $(pgrep -x ctest); do descends_from "$pid" "$tests" && return 0; done
  done
  return 1
}
expect "a test run starts" until_within 300 test_run_runs
expect "the demo quits from its tray icon's menu" quit_demo
if until_within 60 ended "$demo_script"; then
  wait "$demo_script"
  expect_eq "scripts/run ends as the demo does" 0 "$?"
else
  fail_check "the demo ends once quit"
fi
expect "the test run was still running when the demo had ended" test_run_runs
if until_within 1800 ended "$tests"; then
  wait "$tests" || { cat "$scratch/tests.log" >&2; fail_check "a test run while the demo quits"; }
else
  kill -TERM "$tests"
  fail_check "the test run ended within 30 minutes"
fi
expect "the demo saved its settings as it quit" grep -q '^SendIndex=' "$RUN_DIR/ConfigEN.ini"

finish
