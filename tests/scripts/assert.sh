# Sourced by the script tests: checks that report and count failures, and
# a temporary folder removed at exit. Each test script ends with
# `finish`, which fails when a check failed.
set -uo pipefail
failures=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velquin-script-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

fail_check() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# expect_eq <what> <expected> <actual>
expect_eq() {
  [ "$2" = "$3" ] && return 0
  fail_check "$1"
  diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /' >&2
}

# expect <what> <command...>: the command succeeds.
expect() {
  local what=$1
  shift
  "$@" || fail_check "$what"
}

# expect_not <what> <command...>: the command fails (its output dropped).
expect_not() {
  local what=$1
  shift
  ! "$@" >/dev/null 2>&1 || fail_check "$what"
}

# until_within <seconds> <command...>: whether the command succeeds within
# the time.
until_within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 1
  done
}

# Whether the process runs, and whether it has ended.
alive() { kill -0 "$1" 2>/dev/null; }
ended() { ! alive "$1"; }

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$(basename "$0"): $failures check(s) failed" >&2
    exit 1
  fi
  echo "$(basename "$0"): passed"
}
