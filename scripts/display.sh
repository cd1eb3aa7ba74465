# Sourced: a private Xvfb display and a Wine session of the calling
# script's own, both stopped when it exits, by what it recorded of them
# and never by name: a demo of scripts/run, another script's tests and
# anything the user runs are left alone.
#
# A Wine session is a wineserver and the processes it serves; there is
# one per prefix. Each script's session therefore runs in a copy of the
# build's prefix under $BUILD_DIR/sessions/<script>.XXXXXX/, which also
# records the script's process, so that a session whose script was killed
# is cleared by the next script that starts one.
#
# What a script starts to outlive a moment (Xvfb, the Wine session, the
# programs) runs out of the terminal's reach, under setsid: Ctrl-C or a
# closed terminal then signals the script alone, and its exit steps end
# what it started, in order. Started in the background, setsid becomes
# the command itself, so that $! is the command's process.

# ---- steps run at exit ----

# Sourced more than once, it keeps the steps registered so far.
declare -p EXIT_STEPS >/dev/null 2>&1 || EXIT_STEPS=()

# Runs the command when the script exits, before those registered earlier;
# also when it is ended by a hang-up, Ctrl-C or a termination signal. A
# second signal must not cut the steps short (a closed terminal sends the
# script a hang-up from its shell and another from the system at once):
# the first one ignores the rest.
on_exit() {
  EXIT_STEPS=("$1" "${EXIT_STEPS[@]}")
  trap run_exit_steps EXIT
  trap 'trap "" HUP INT TERM; exit 129' HUP
  trap 'trap "" HUP INT TERM; exit 130' INT
  trap 'trap "" HUP INT TERM; exit 143' TERM
}

run_exit_steps() {
  trap '' HUP INT TERM
  local step
  for step in "${EXIT_STEPS[@]}"; do eval "$step"; done
  EXIT_STEPS=()
}

# ---- the display ----

# Starts Xvfb on the first free display from :91 and exports DISPLAY.
start_xvfb() {
  local n i
  for n in $(seq 91 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    setsid -w Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    on_exit stop_xvfb
    for i in $(seq 1 100); do
      # Ours once its lock names it: another script may have started one
      # on the same number a moment earlier.
      if [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$n-lock")" = "$XVFB_PID" ] &&
         xdpyinfo -display ":$n" >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    stop_xvfb
  done
  echo "no Xvfb display could be started" >&2
  return 1
}

stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=
}

# ---- the Wine session ----

# The process's start time, which tells it from a later process that got
# the same number.
process_start() { awk '{ print $22 }' "/proc/$1/stat" 2>/dev/null; }

# Whether the script that made the session folder still runs. The owner
# file appears whole (written aside, then renamed) and may go any moment.
session_owner_alive() {
  local pid start
  read -r pid start 2>/dev/null <"$1/owner" || return 1
  [ -n "$pid" ] && [ "$(process_start "$pid")" = "$start" ]
}

# Makes this script's session folder (OWN_SESSION, exported as
# WINE_SESSION for what it starts) with its owner recorded; the folder and
# what runs in it go when the script exits.
new_session_folder() {
  clear_stale_sessions
  mkdir -p "$BUILD_DIR/sessions" || return 1
  OWN_SESSION=$(mktemp -d "$BUILD_DIR/sessions/${1:-$(basename "$0")}.XXXXXX") || return 1
  local owner=$BASHPID
  echo "$owner $(process_start "$owner")" >"$OWN_SESSION/.owner" && mv "$OWN_SESSION/.owner" "$OWN_SESSION/owner" || return 1
  export WINE_SESSION=$OWN_SESSION
  on_exit stop_wine_session
}

# Starts the session: the build's prefix copied into the session folder
# (made first when there is none yet), its own persistent wineserver and
# Wine's session processes. WINEPREFIX points at the copy for everything
# started from here; scripts/env.sh keeps it for the scripts they run.
start_wine_session() {
  [ -n "${OWN_SESSION:-}" ] || new_session_folder "$@" || return 1
  if [ -n "${DISPLAY:-}" ]; then echo "$DISPLAY ${XVFB_PID:-}" >"$OWN_SESSION/display"; fi
  cp -a "$BUILD_DIR/wineprefix" "$OWN_SESSION/prefix" || return 1
  # Wine names its server's directory in /tmp in this file: without it the
  # session gets a directory of its own, removed with the session.
  rm -f "$OWN_SESSION/prefix/wineserver"
  export WINEPREFIX=$OWN_SESSION/prefix
  start_wine_services
}

# A persistent server and Wine's session processes (services, desktop)
# with stdio of their own: started by the first test instead, they would
# inherit the test runner's output pipe and keep it open.
start_wine_services() {
  setsid -w wineserver -p </dev/null >/dev/null 2>&1
  setsid -w wine wineboot </dev/null >/dev/null 2>&1
  (setsid -w wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &)
}

# Ends every process of the session in Folder (this script's by default)
# and removes the folder, with the server's directory in /tmp.
stop_wine_session() {
  local folder=${1:-${OWN_SESSION:-}}
  [ -n "$folder" ] && [ -d "$folder" ] || return 0
  if [ -d "$folder/prefix" ]; then
    WINEPREFIX=$folder/prefix wineserver -k >/dev/null 2>&1
    WINEPREFIX=$folder/prefix wineserver -w >/dev/null 2>&1
    local server
    server=$(cat "$folder/prefix/wineserver" 2>/dev/null)
    [ -n "$server" ] && rm -rf "/tmp/$server"
  fi
  rm -rf "$folder"
  [ "$folder" != "${OWN_SESSION:-}" ] || OWN_SESSION=
}

# Sessions whose script is gone (killed before it could stop them): their
# processes, their Xvfb when they started one, and their folders.
clear_stale_sessions() {
  local folder display pid
  for folder in "$BUILD_DIR"/sessions/*/; do
    folder=${folder%/}
    [ -d "$folder" ] && [ "$folder" != "${OWN_SESSION:-}" ] || continue
    # A folder made a moment ago may not have its owner written yet.
    [ -e "$folder/owner" ] || [ -n "$(find "$folder" -maxdepth 0 -mmin +1 2>/dev/null)" ] || continue
    session_owner_alive "$folder" && continue
    if read -r display pid 2>/dev/null <"$folder/display" && [ -n "${pid:-}" ] &&
       grep -qx "Xvfb" "/proc/$pid/comm" 2>/dev/null && grep -qa -- "$display" "/proc/$pid/cmdline"; then
      kill "$pid" 2>/dev/null
    fi
    stop_wine_session "$folder"
  done
}

# The session folder of the demo that scripts/run runs in the run folder
# Dir, if its script still runs.
running_demo() {
  local dir folder
  dir=$(cd "$1" 2>/dev/null && pwd -P) || return 1
  for folder in "$BUILD_DIR"/sessions/run.*/; do
    folder=${folder%/}
    [ "$(cat "$folder/run-dir" 2>/dev/null)" = "$dir" ] && session_owner_alive "$folder" &&
      { echo "$folder"; return 0; }
  done
  return 1
}

# A display and a Wine session for the tests, benchmarks and long runs.
start_display() {
  start_xvfb && start_wine_session
}
