# Sourced: the program folders outside the test runs. The build's program
# files are in $BUILD_DIR/bin; scripts/run runs them in $RUN_DIR, beside
# the user's own files there (ConfigEN.ini, History\, Speak.mpg, ...).
source "$root/scripts/display.sh"  # the demo's session

# Earlier versions ran the programs in $BUILD_DIR/bin itself: the files
# the programs wrote there (settings, history, the last speech clip) move
# to the checkout's own run folder, which no script removes (whatever run
# folder this script was given: CI's goes when it ends), and bin/ keeps
# only what the build makes. Nothing is deleted: what that folder already
# has is left as it is, and a file of bin/ that differs from its own goes
# aside into a folder of it named after where it came from. Says what
# went where.
move_run_files_out_of_bin() {
  local name aside= keep=$root/run
  for name in ConfigEN.ini History Speak.mpg; do
    [ -e "$BUILD_DIR/bin/$name" ] || continue
    mkdir -p "$keep" || return 1
    if [ ! -e "$keep/$name" ]; then
      mv "$BUILD_DIR/bin/$name" "$keep/$name" || return 1
      echo "moved $name from the build's program files to $keep"
      continue
    fi
    [ -n "$aside" ] || aside="from build-bin $(date +%Y-%m-%d_%H-%M-%S)"
    move_merging "$BUILD_DIR/bin" "$name" "$keep" "$aside" || return 1
  done
}

# Moves Name (a file, or a folder taken file by file) from Source into
# Target: where Target has it already, an equal file is left out and a
# different one goes into Target's folder Aside.
move_merging() {
  local source=$1 name=$2 target=$3 aside=$4 path to
  while IFS= read -r -d '' path; do
    path=${path#"$source/"}
    to=$target/$path
    if [ ! -e "$to" ]; then
      mkdir -p "$(dirname "$to")" && mv "$source/$path" "$to" || return 1
      echo "moved $path from the build's program files to $target"
    elif cmp -s "$source/$path" "$to"; then
      rm -f "$source/$path" || return 1
    else
      mkdir -p "$(dirname "$target/$aside/$path")" && mv "$source/$path" "$target/$aside/$path" || return 1
      echo "kept $path of the build's program files aside in \"$target/$aside\": $target has its own"
    fi
  done < <(find "$source/$name" \( -type f -o -type l \) -print0)
  # The folders left empty.
  [ ! -d "$source/$name" ] || find "$source/$name" -depth -type d -empty -delete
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
# into neither, as the tests and benchmarks must. Its first line says
# whether a demo of scripts/run runs in the run folder.
program_folders_state() {
  if running_demo "$RUN_DIR" >/dev/null; then echo "demo running"; else echo "no demo"; fi
  find "$BUILD_DIR/bin" "$RUN_DIR" -printf '%p %s %T@\n' 2>/dev/null | sort
}

# The lines of such a listing that are the build's program files.
bin_entries() { awk -v dir="$BUILD_DIR/bin" 'index($0, dir "/") == 1 || index($0, dir " ") == 1'; }

# Fails, saying what changed, when the listing is no longer Before. While
# a demo runs in the run folder, what it writes there (history, settings)
# is the demo's: then only the build's program files count.
check_program_folders() {
  local before=$1 after
  after=$(program_folders_state)
  [ "$after" = "$before" ] && return 0
  if [ "${before%%$'\n'*}" = "demo running" ] || [ "${after%%$'\n'*}" = "demo running" ]; then
    [ "$(bin_entries <<<"$after")" = "$(bin_entries <<<"$before")" ] && return 0
  fi
  echo "a run wrote into the build's program files or into $RUN_DIR" \
       "(or scripts/run started meanwhile):" >&2
  diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2
  return 1
}
