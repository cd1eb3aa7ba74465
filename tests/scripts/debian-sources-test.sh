#!/usr/bin/env bash
# The source-package entry scripts/setup writes, taken from apt sources as
# machines configure them. Each case has an apt of its own (APT_CONFIG):
# nothing of the machine's /etc/apt or lists is read, nothing written there.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/assert.sh"
source "$here/../../scripts/debian-sources.sh"

# The lists apt-get update leaves for an archive, made by hand: apt-get
# indextargets reports an index (with the Release file's Origin and
# Codename) only when that index's own file is there too.
lists=$scratch/lists
mkdir -p "$lists"
archive() {
  local base
  base=$lists/$(printf '%s' "${1#*://}" | tr / _)_dists_$2
  printf '%s\n' "Origin: $3" "Label: $3" "Suite: $2" "Codename: $2" \
    "Components: main contrib" "Architectures: amd64" >"${base}_Release"
  : >"${base}_main_binary-amd64_Packages"
  : >"${base}_main_source_Sources"
}
archive http://mirror.example.org/debian bookworm Debian
archive http://mirror.example.org/debian bookworm-updates Debian
archive http://mirror.example.org/debian-security bookworm-security Debian
archive http://second.example.org/debian bookworm Debian
archive http://src.example.org/debian bookworm Debian
archive http://snapshot.example.org/archive/debian/20250520T000000Z bookworm Debian
archive http://vendor.example.com/apt bookworm Vendor

key=/usr/share/keyrings/debian-archive-keyring.gpg
cases=0

# check <name> <expected> <file=content>...: with these files under the
# case's etc/apt, what setup does (drop_unreadable_source_entry, then
# sync_source_entry bookworm) leaves our file as expected, given as
# velquin-src.list=<text> or velquin-src.sources=<text>, or "none" (source
# packages configured), or FAIL (no Debian entry to take one from).
check() {
  local name=$1 expected=$2 file status before
  local root=$scratch/case$((cases += 1))
  local parts=$root/etc/apt/sources.list.d
  shift 2
  mkdir -p "$root"/etc/apt/apt.conf.d "$root"/etc/apt/preferences.d "$parts" "$root"/var/cache/apt
  printf '%s\n' "Dir \"$root/\";" "Dir::State::lists \"$lists/\";" \
    'APT::Architecture "amd64";' 'APT::Architectures { "amd64"; };' >"$root/apt.conf"
  export APT_CONFIG=$root/apt.conf
  if [ "$(apt_sources_dir 2>/dev/null)" != "$parts" ]; then
    fail_check "$name: apt's sources.list.d is not the case's own"
    return
  fi
  for file in "$@"; do printf '%s\n' "${file#*=}" >"$root/etc/apt/${file%%=*}"; done
  before=$(cat "$parts/${expected%%=*}" 2>/dev/null)

  drop_unreadable_source_entry >"$root/out" 2>"$root/err" &&
    sync_source_entry bookworm >>"$root/out" 2>>"$root/err"
  status=$?
  case $expected in
    FAIL | none)
      if [ "$expected" = FAIL ]; then
        expect_eq "$name: fails" 1 "$status"
        expect "$name: says why" grep -q 'no Debian entry for "bookworm"' "$root/err"
      else
        expect_eq "$name: succeeds" 0 "$status"
      fi
      expect_eq "$name: ours removed, none written" "" "$(ls "$parts" | grep velquin-src)"
      ;;
    *)
      expect_eq "$name: succeeds" 0 "$status"
      expect_eq "$name: only ours in its form" "${expected%%=*}" "$(ls "$parts" | grep velquin-src)"
      expect_eq "$name" "${expected#*=}" "$(cat "$parts/${expected%%=*}" 2>/dev/null)"
      expect_eq "$name: written only when it changed" \
        "$([ "$before" = "${expected#*=}" ] && echo 0 || echo 1)" "${source_entry_written:-}"
      if ! apt-cache policy >/dev/null 2>"$root/apt-err"; then
        fail_check "$name: apt cannot read the sources with ours"
        sed 's/^/    /' "$root/apt-err" >&2
      fi
      expect "$name: apt takes ours for Debian's sources" grep -q "/velquin-src\." \
        <(apt-get indextargets --format '$(SOURCESENTRY)' 'Target-Of: deb-src' \
            'Origin: Debian' 'Codename: bookworm' 'Component: main' 2>&1)
      ;;
  esac
}

snapshot=http://snapshot.example.org/archive/debian/20250520T000000Z
check "a snapshot mirror in one-line form with options of its own" \
"velquin-src.list=deb-src [check-valid-until=no signed-by=$key arch=amd64] $snapshot bookworm main contrib" \
"sources.list=# pinned to the day of the release
deb [check-valid-until=no signed-by=$key] http://mirror.example.org/debian-security bookworm-security main

deb [check-valid-until=no signed-by=$key arch=amd64] $snapshot bookworm main contrib"

stanza="Types: deb
# the nearest copy
URIs: http://mirror.example.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Architectures: amd64
Signed-By: $key"
check "a mirror in deb822 with comments, after the security stanza" \
"velquin-src.sources=${stanza/#Types: deb/Types: deb-src}" \
"sources.list.d/debian.sources=# the site's mirrors

Types: deb
URIs: http://mirror.example.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: $key

# the release and its updates

$stanza"

stanza="Types: deb
URIs: http://mirror.example.org/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UZt9q3U
 -----END PGP PUBLIC KEY BLOCK-----"
check "an embedded key stays whole" \
"velquin-src.sources=${stanza/#Types: deb/Types: deb-src}" \
"sources.list.d/debian.sources=$stanza"

stanza="Types: deb
URIs: http://mirror.example.org/debian
Suites: bookworm
Components: main
Signed-By: $key"
vendor="[signed-by=/usr/share/keyrings/vendor.gpg] http://vendor.example.com/apt bookworm main"
for types in deb "deb deb-src"; do
  check "a third party's archive of the same codename ($types), in a list read first" \
"velquin-src.sources=${stanza/#Types: deb/Types: deb-src}" \
"sources.list.d/vendor.list=$(for type in $types; do echo "$type $vendor"; done)" \
"sources.list.d/debian.sources=$stanza"
done

for disabled in no false; do
  check "a disabled stanza first (Enabled: $disabled)" \
"velquin-src.sources=Types: deb-src
URIs: http://second.example.org/debian
Suites: bookworm
Components: main" \
"sources.list.d/debian.sources=Types: deb
URIs: http://mirror.example.org/debian
Suites: bookworm
Components: main
Enabled: $disabled

Types: deb
URIs: http://second.example.org/debian
Suites: bookworm
Components: main"
done

check "source packages configured in the stanza: ours removed" none \
"sources.list.d/debian.sources=Types: deb deb-src
URIs: http://mirror.example.org/debian
Suites: bookworm
Components: main" \
"sources.list.d/velquin-src.sources=Types: deb-src
URIs: http://mirror.example.org/debian
Suites: bookworm
Components: main"

check "source packages configured from another mirror: ours removed" none \
"sources.list=deb http://mirror.example.org/debian bookworm main
deb-src http://src.example.org/debian bookworm main" \
"sources.list.d/velquin-src.list=deb-src http://mirror.example.org/debian bookworm main"

check "an earlier entry of ours is no configuration of the machine's" \
"velquin-src.list=deb-src http://mirror.example.org/debian bookworm main" \
"sources.list=deb http://mirror.example.org/debian bookworm main" \
"sources.list.d/velquin-src.sources=Types: deb-src
URIs: http://src.example.org/debian
Suites: bookworm
Components: main"

check "an entry of ours as it should be is left as it is" \
"velquin-src.list=deb-src http://mirror.example.org/debian bookworm main" \
"sources.list=deb http://mirror.example.org/debian bookworm main" \
"sources.list.d/velquin-src.list=deb-src http://mirror.example.org/debian bookworm main"

# What the earlier parsing derived from the snapshot line: apt refuses
# every command with it (conflicting Check-Valid-Until).
check "an earlier entry of ours that apt cannot read is replaced" \
"velquin-src.list=deb-src [check-valid-until=no signed-by=$key] $snapshot bookworm main" \
"sources.list=deb [check-valid-until=no signed-by=$key] $snapshot bookworm main" \
"sources.list.d/velquin-src.sources=Types: deb-src
URIs: $snapshot
Signed-By: $key
Suites: bookworm
Components: main"

check "only updates and security, and an entry of ours from before" FAIL \
"sources.list=deb http://mirror.example.org/debian bookworm-updates main
deb http://mirror.example.org/debian-security bookworm-security main" \
"sources.list.d/velquin-src.list=deb-src http://mirror.example.org/debian bookworm main"

# The machine's own Debian entries must not be seen.
check "no sources at all" FAIL

unset APT_CONFIG
finish
