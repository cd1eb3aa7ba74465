# Sourced: configures (once) and builds the project incrementally: the
# targets given, or everything.
source "$root/scripts/program-folders.sh"
build_project() {
  # The prefix is made again when its set-up changed (quick when current).
  "$root/scripts/wine-prefix" >/dev/null || { echo "cannot make the Wine prefix: run scripts/setup first" >&2; return 1; }
  # Test executables run through the wrapper that gives each a program
  # folder of its own and ends a hung run.
  local emulator="$root/scripts/wine-test"
  if [ ! -f "$BUILD_DIR/build.ninja" ] ||
     ! grep -qx "CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=$emulator" "$BUILD_DIR/CMakeCache.txt"; then
    cmake -S "$root" -B "$BUILD_DIR" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" || return 1
  fi
  cmake --build "$BUILD_DIR" ${1:+--target "$@"} || return 1
  move_run_files_out_of_bin
}
