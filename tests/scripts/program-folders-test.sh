#!/usr/bin/env bash
# What a build does with the files earlier versions left among the build's
# program files: nothing of a user's settings or history is lost.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/assert.sh"
root=$(cd "$here/../.." && pwd)
source "$root/scripts/program-folders.sh"
# A checkout of its own: the files go to its run folder.
root=$scratch/checkout

# put <folder> <path> <content>
put() { mkdir -p "$(dirname "$1/$2")" && printf '%s' "$3" >"$1/$2"; }
# The contents of every file under the folders, one hash a line, sorted.
contents() { find "$@" -type f -exec sha1sum {} + 2>/dev/null | cut -d' ' -f1 | sort; }

# The checkout's run folder, lacking them, takes them whole; a run folder
# of the script's own (CI's, removed when it ends) gets none of them.
export BUILD_DIR=$scratch/a/build RUN_DIR=$scratch/a/ci-run
mkdir -p "$RUN_DIR"
put "$BUILD_DIR/bin" Velquin.exe program
put "$BUILD_DIR/bin" ConfigEN.ini "[Option]"
put "$BUILD_DIR/bin" History/alice/2024-01-02.dat day
put "$BUILD_DIR/bin" History/bob/2024-01-03.dat other
said=$(move_run_files_out_of_bin)
expect_eq "a run folder without them: moved" "$(printf '%s\n' ./ConfigEN.ini ./History/alice/2024-01-02.dat ./History/bob/2024-01-03.dat)" \
  "$(cd "$root/run" && find . -type f | sort)"
expect_eq "none into the script's own run folder" "" "$(find "$RUN_DIR" -mindepth 1)"
expect_eq "bin keeps what the build makes" "./Velquin.exe" "$(cd "$BUILD_DIR/bin" && find . ! -name . | sort)"
expect "says what moved where" grep -q "moved History from the build's program files to $root/run" <<<"$said"

# A run folder with history and settings of its own: the build's files
# that it lacks join it, equal ones are there already, differing ones go
# aside; none is deleted.
root=$scratch/b
export BUILD_DIR=$scratch/b/build RUN_DIR=$scratch/b/run
put "$BUILD_DIR/bin" ConfigEN.ini "[Option]
LangIndex=0"
put "$BUILD_DIR/bin" Speak.mpg clip
put "$BUILD_DIR/bin" History/alice/2024-01-02.dat "the build's day"
put "$BUILD_DIR/bin" History/alice/2024-01-04.dat "a day only the build has"
put "$BUILD_DIR/bin" History/carol/2024-02-01.dat "a partner only the build has"
put "$RUN_DIR" ConfigEN.ini "[Option]
LangIndex=1"
put "$RUN_DIR" Speak.mpg clip
put "$RUN_DIR" History/alice/2024-01-02.dat "the run folder's day"
put "$RUN_DIR" History/alice/2024-01-03.dat "another day"
before=$(contents "$BUILD_DIR/bin" "$RUN_DIR" | sort -u)
said=$(move_run_files_out_of_bin)
expect_eq "no content lost" "$before" "$(contents "$RUN_DIR" | sort -u)"
expect_eq "bin keeps nothing of them" "" "$(find "$BUILD_DIR/bin" ! -path "$BUILD_DIR/bin")"
expect_eq "the run folder's own files stay" "[Option]
LangIndex=1|the run folder's day|another day" \
  "$(cat "$RUN_DIR/ConfigEN.ini")|$(cat "$RUN_DIR/History/alice/2024-01-02.dat")|$(cat "$RUN_DIR/History/alice/2024-01-03.dat")"
expect_eq "what it lacks joins it" "a day only the build has|a partner only the build has" \
  "$(cat "$RUN_DIR/History/alice/2024-01-04.dat")|$(cat "$RUN_DIR/History/carol/2024-02-01.dat")"
aside=$(find "$RUN_DIR" -maxdepth 1 -type d -name 'from build-bin *')
expect_eq "differing files go into one folder aside, outside History" \
  "./ConfigEN.ini ./History/alice/2024-01-02.dat" "$([ -n "$aside" ] && cd "$aside" && find . -type f | sort | xargs)"
expect "says where they went" grep -q "kept History/alice/2024-01-02.dat of the build's program files aside in \"$aside\"" <<<"$said"
expect "says what joined" grep -q "moved History/carol/2024-02-01.dat" <<<"$said"

finish
