#!/usr/bin/env bash
# scripts/bench's arguments: a usage text that lists every benchmark, and
# options and names checked before anything is built or started.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/assert.sh"
root=$(cd "$here/../.." && pwd)
# Nothing may be made here: a build or a Wine session would show in it.
export BUILD_DIR=$scratch/build RUN_DIR=$scratch/run

# arguments | status | what it says (stdout for 0, else stderr)
cases=(
  "--help|0|usage: scripts/bench [--runs N] [benchmark...]"
  "-h|0|usage: scripts/bench [--runs N] [benchmark...]"
  "--runs|2|--runs needs a number of runs, 1 or more"
  "--runs 0 bench_start|2|--runs needs a number of runs, 1 or more"
  "bench_start --runs three|2|--runs needs a number of runs, 1 or more"
  "--run 3|2|unknown option --run"
  "bench_start bench_nothing|2|no benchmark named bench_nothing"
)
for row in "${cases[@]}"; do
  IFS='|' read -r args expected said <<<"$row"
  "$root/scripts/bench" $args >"$scratch/out" 2>"$scratch/err"
  expect_eq "$args: status" "$expected" "$?"
  [ "$expected" = 0 ] && stream=out || stream=err
  expect "$args: says \"$said\"" grep -qF -- "$said" "$scratch/$stream"
  expect_eq "$args: nothing built or started" "" "$(ls -A "$scratch" | grep -v -e '^out$' -e '^err$')"
done

# The usage text names every benchmark the build makes.
"$root/scripts/bench" --help >"$scratch/out"
for bench in $(sed -n 's/^add_bench(\([a-z_]*\) .*/\1/p' "$root/bench/CMakeLists.txt"); do
  expect "the usage text lists $bench" grep -q "^  $bench " "$scratch/out"
done

finish
