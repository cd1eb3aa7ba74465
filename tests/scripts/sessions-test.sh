#!/usr/bin/env bash
# Each script's display and Wine session are its own: ending a script, or
# clearing what a killed one left, ends nothing of another's; and the check
# of the program folders leaves a running demo's writes to the demo.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/assert.sh"
source "$here/../../scripts/env.sh"
source "$root/scripts/display.sh"
source "$root/scripts/program-folders.sh"

# A script with a display and a Wine session of its own (its process in
# script_pid) that runs a Wine program and writes "<program pid> <session
# folder> <Xvfb pid>" to its report once it runs; it ends when its gate
# file appears.
start_script() {
  local name=$1
  (
    unset WINE_SESSION OWN_SESSION DISPLAY XVFB_PID
    EXIT_STEPS=()
    source "$root/scripts/env.sh"
    start_display >/dev/null 2>&1 || exit 1
    wine notepad.exe >/dev/null 2>&1 &
    echo "$! $OWN_SESSION $XVFB_PID" >"$scratch/$name.report"
    until [ -e "$scratch/$name.gate" ]; do sleep 0.2; done
  ) >/dev/null 2>&1 &
  script_pid=$!
  for _ in $(seq 1 300); do [ -s "$scratch/$name.report" ] && break; sleep 0.1; done
}

start_script a
a_script=$script_pid
start_script b
b_script=$script_pid
read -r a_program a_session a_xvfb <"$scratch/a.report"
read -r b_program b_session b_xvfb <"$scratch/b.report"
expect "both programs run" alive "$a_program"
expect "in sessions of their own" test -n "$a_session" -a "$a_session" != "$b_session"

touch "$scratch/a.gate"
wait "$a_script"
expect "a script's exit ends its program" until_within 10 ended "$a_program"
expect "and its Xvfb" until_within 10 ended "$a_xvfb"
expect "and removes its session" test ! -e "$a_session"
expect "another script's program runs on" alive "$b_program"
expect "and its Xvfb" alive "$b_xvfb"

# Killed, the script stops nothing; the next session clears what it left.
kill -KILL "$b_script"
wait "$b_script" 2>/dev/null
sleep 1
expect "a killed script leaves its program" alive "$b_program"
start_script c
c_script=$script_pid
read -r c_program c_session _ <"$scratch/c.report"
expect "the next session clears the killed script's program" until_within 10 ended "$b_program"
expect "and its Xvfb" until_within 10 ended "$b_xvfb"
expect "and its session" test ! -e "$b_session"
expect "and runs its own" alive "$c_program"
touch "$scratch/c.gate"
wait "$c_script"
expect "which its exit ends" until_within 10 ended "$c_program"

# A session that another script is starting (its owner not written yet, or
# being written) is left alone, and nothing is said of it.
export BUILD_DIR=$scratch/starting/build
mkdir -p "$BUILD_DIR/sessions/test.made" "$BUILD_DIR/sessions/run.writing"
echo "$$ $(process_start $$)" >"$BUILD_DIR/sessions/run.writing/.owner"
said=$(clear_stale_sessions 2>&1)
expect_eq "sessions being started: nothing said" "" "$said"
expect "and left alone" test -d "$BUILD_DIR/sessions/test.made" -a -d "$BUILD_DIR/sessions/run.writing"

# The program folders' check: the run folder counts unless a demo runs in it.
export BUILD_DIR=$scratch/folders/build RUN_DIR=$scratch/folders/run
mkdir -p "$BUILD_DIR/bin" "$RUN_DIR" "$BUILD_DIR/sessions/run.demo"
touch "$BUILD_DIR/bin/Velquin.exe"
before=$(program_folders_state)
touch "$RUN_DIR/ConfigEN.ini"
expect_not "a write into the run folder fails the check" check_program_folders "$before"
echo "$$ $(process_start $$)" >"$BUILD_DIR/sessions/run.demo/owner"
(cd "$RUN_DIR" && pwd -P) >"$BUILD_DIR/sessions/run.demo/run-dir"
before=$(program_folders_state)
mkdir -p "$RUN_DIR/History/alice"
touch "$RUN_DIR/History/alice/2024-01-02.dat"
expect "unless a demo runs in it" check_program_folders "$before"
touch "$BUILD_DIR/bin/Velquin.exe.new"
expect_not "the build's program files still count" check_program_folders "$before"

finish
