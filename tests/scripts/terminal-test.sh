#!/usr/bin/env bash
# scripts/run stopped from its terminal, as a user stops it: Ctrl-C typed
# into it, or the terminal closed. Velquin saves its settings first (the
# key that only its save writes comes back), also with its confirmation
# dialog open, then the script's Wine session and its private Xvfb go.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/assert.sh"
source "$here/../../scripts/env.sh"
source "$root/scripts/display.sh"
on_exit 'rm -rf "$scratch"'

# An X server of the user's, started outside scripts/run.
unset DISPLAY XVFB_PID
start_xvfb >/dev/null || { fail_check "an Xvfb for the cases on the user's display"; finish; }
users_display=$DISPLAY
unset DISPLAY

# The demo of the run folder in $RUN_DIR shows its main window; its
# script's process, display and Xvfb are written to $scratch/demo.
demo_shows() {
  local session pid display xvfb
  session=$(running_demo "$RUN_DIR") || return 1
  read -r pid _ 2>/dev/null <"$session/owner" && read -r display xvfb 2>/dev/null <"$session/display" || return 1
  [ -n "$(DISPLAY=$display xdotool search --name '^Mirquel$' 2>/dev/null)" ] || return 1
  echo "$pid $session $display ${xvfb:-none}" >"$scratch/demo"
}
# Then opens the confirmation dialog in it, as a user does: Japanese (the
# fourth language) under the send language, the box ticked, translation
# started, Chinese sent from Bob Smith's monitor. Whether the dialog
# showed goes to $scratch/dialog.
dialog_opens() {
  local session display
  demo_shows || return 1
  read -r _ session display _ <"$scratch/demo"
  if WINEPREFIX=$session/prefix DISPLAY=$display timeout 300 \
     wine "$BUILD_DIR/tests/open-confirmation.exe" >"$scratch/dialog.log" 2>&1; then
    echo shown >"$scratch/dialog"
  else
    echo "not shown" >"$scratch/dialog"
  fi
}
export -f demo_shows dialog_opens running_demo session_owner_alive process_start
export scratch BUILD_DIR

# name | arguments of scripts/run | display (private: none of the user's) |
# how it stops | when it stops (demo_shows, or dialog_opens)
cases=(
  "demo, Ctrl-C||private|interrupt|demo_shows"
  "demo on the user's display, terminal closed||user's|hangup|demo_shows"
  "demo with the confirmation dialog open, Ctrl-C||private|interrupt|dialog_opens"
  "separate programs on the user's display, Ctrl-C|--separate|user's|interrupt|demo_shows"
  "separate programs, terminal closed|--separate|private|hangup|demo_shows"
  "separate programs with the confirmation dialog open, terminal closed|--separate|private|hangup|dialog_opens"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name args display how when <<<"$row"
  export RUN_DIR=$scratch/${name//[^a-z]/_}
  mkdir -p "$RUN_DIR"
  printf '[Option]\r\nLangIndex=1\r\n' >"$RUN_DIR/ConfigEN.ini"
  rm -f "$scratch/demo" "$scratch/dialog"
  if [ "$display" = private ]; then
    run="env -u DISPLAY $root/scripts/run $args"
  else
    run="DISPLAY=$users_display $root/scripts/run $args"
  fi
  python3 "$here/terminal.py" "$how" "$scratch/terminal.log" 900 "$when" "$run"
  status=$?
  if [ ! -s "$scratch/demo" ]; then
    fail_check "$name: the demo showed"
    sed 's/^/    /' "$scratch/terminal.log" >&2
    continue
  fi
  read -r script session _ xvfb <"$scratch/demo"
  expect_eq "$name: the terminal's shell ended" 0 "$status"
  expect "$name: and so did scripts/run" until_within 120 ended "$script"
  if [ "$when" = dialog_opens ]; then
    if ! grep -qx shown "$scratch/dialog" 2>/dev/null; then
      fail_check "$name: the confirmation dialog showed"
      sed 's/^/    /' "$scratch/dialog.log" >&2
    fi
    expect "$name: Velquin saved its settings, the send language chosen" \
      grep -qE $'^SendIndex=3\r?$' "$RUN_DIR/ConfigEN.ini"
  else
    expect "$name: Velquin saved its settings" grep -q '^SendIndex=' "$RUN_DIR/ConfigEN.ini"
  fi
  expect "$name: keeping the language" grep -q '^LangIndex=1' "$RUN_DIR/ConfigEN.ini"
  expect "$name: the Wine session went" test ! -e "$session"
  [ "$xvfb" = none ] || expect "$name: and the private Xvfb" until_within 10 ended "$xvfb"
done
expect "the user's own Xvfb runs on" alive "$XVFB_PID"

finish
