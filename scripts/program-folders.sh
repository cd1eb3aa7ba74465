# Sourced: the program folders outside the test runs. The build's program
# files are in $BUILD_DIR/bin; scripts/run runs them in $RUN_DIR, beside
# the user's own files there (ConfigEN.ini, History\, Speak.mpg, ...).

# Earlier versions ran the programs in $BUILD_DIR/bin itself: the files
# the programs wrote there (settings, history, the last speech clip) move
# to the run folder, unless it has its own, and bin/ keeps only what the
# build makes.
move_run_files_out_of_bin() {
  local name
  for name in ConfigEN.ini History Speak.mpg; do
    [ -e "$BUILD_DIR/bin/$name" ] || continue
    mkdir -p "$RUN_DIR" || return 1
    if [ -e "$RUN_DIR/$name" ]; then
      rm -rf "${BUILD_DIR:?}/bin/$name" || return 1
    else
      mv "$BUILD_DIR/bin/$name" "$RUN_DIR/$name" || return 1
      echo "moved $name from the build's program files to $RUN_DIR"
    fi
  done
}

# Brings the run folder's copies of the named program files of the build
# up to date and leaves every other file in it alone. A changed file is
# replaced, not overwritten, so that a program still running from it keeps
# its copy.
update_run_folder() {
  mkdir -p "$RUN_DIR" || return 1
  local name
  for name in "$@"; do
    cmp -s "$BUILD_DIR/bin/$name" "$RUN_DIR/$name" && continue
    cp -p "$BUILD_DIR/bin/$name" "$RUN_DIR/.$name.new" && mv -f "$RUN_DIR/.$name.new" "$RUN_DIR/$name" || return 1
  done
}

# The build's program files and the run folder as a listing (path, size,
# modification time): the same before and after a command that must write
# into neither, as the tests and benchmarks must.
program_folders_state() {
  find "$BUILD_DIR/bin" "$RUN_DIR" -printf '%p %s %T@\n' 2>/dev/null | sort
}

# Fails, saying what changed, when the listing is no longer Before.
check_program_folders() {
  local before=$1 after
  after=$(program_folders_state)
  [ "$after" = "$before" ] && return 0
  echo "a run wrote into the build's program files or into $RUN_DIR" \
       "(or scripts/run ran meanwhile):" >&2
  diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2
  return 1
}
