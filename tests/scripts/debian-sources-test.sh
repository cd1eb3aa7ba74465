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
  local base component
  base=$lists/$(printf '%s' "${1#*://}" | tr / _)_dists_$2
  printf '%s\n' "Origin: $3" "Label: $3" "Suite: $2" "Codename: $2" \
    "Components: main contrib" "Architectures: amd64" >"${base}_Release"
  for component in main contrib; do
    : >"${base}_${component}_binary-amd64_Packages"
    : >"${base}_${component}_source_Sources"
  done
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

# apt_config <root> [lines...]: an apt of the case's own under root.
apt_config() {
  local root=$1
  shift
  mkdir -p "$root"/etc/apt/apt.conf.d "$root"/etc/apt/preferences.d "$root"/etc/apt/sources.list.d \
    "$root"/var/cache/apt "$root"/var/lib/apt/lists "$root"/var/lib/dpkg
  : >"$root/var/lib/dpkg/status"
  printf '%s\n' "Dir \"$root/\";" "Dir::State::status \"$root/var/lib/dpkg/status\";" \
    'APT::Architecture "amd64";' 'APT::Architectures { "amd64"; };' "$@" >"$root/apt.conf"
  export APT_CONFIG=$root/apt.conf
}

# check <name> <expected> <file=content>...: with these files under the
# case's etc/apt, what setup does (update_package_lists bookworm, over the
# lists made above) leaves our file as expected, given as
# velquin-src.list=<text> or velquin-src.sources=<text>, or "none" (source
# packages configured), or FAIL:<what it says> (nothing written).
check() {
  local name=$1 expected=$2 file status
  local root=$scratch/case$((cases += 1))
  local parts=$root/etc/apt/sources.list.d
  shift 2
  apt_config "$root" "Dir::State::lists \"$lists/\";"
  if [ "$(apt_sources_dir 2>/dev/null)" != "$parts" ]; then
    fail_check "$name: apt's sources.list.d is not the case's own"
    return
  fi
  for file in "$@"; do printf '%s\n' "${file#*=}" >"$root/etc/apt/${file%%=*}"; done

  # The lists are there already: no update fetches them.
  (
    fetch_package_lists() { :; }
    update_package_lists bookworm
  ) >"$root/out" 2>"$root/err"
  status=$?
  case $expected in
    FAIL:* | none)
      if [ "$expected" = none ]; then
        expect_eq "$name: succeeds" 0 "$status"
      else
        expect_eq "$name: fails" 1 "$status"
        expect "$name: says why" grep -qF "${expected#FAIL:}" "$root/err"
      fi
      expect_eq "$name: ours removed, none written" "" "$(ls "$parts" | grep velquin-src)"
      ;;
    *)
      expect_eq "$name: succeeds" 0 "$status" || sed 's/^/    /' "$root/err" >&2
      expect_eq "$name: only ours in its form" "${expected%%=*}" "$(ls "$parts" | grep velquin-src)"
      expect_eq "$name" "${expected#*=}" "$(cat "$parts/${expected%%=*}" 2>/dev/null)"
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

# apt counts a line of only a carriage return as the end of a stanza.
check "a deb822 file with CRLF line ends, Debian's stanza second" \
"velquin-src.sources=Types: deb-src
URIs: http://mirror.example.org/debian
Suites: bookworm
Components: main" \
"sources.list.d/debian.sources=$(printf '%s\r\n' 'Types: deb' 'URIs: http://mirror.example.org/debian-security' \
  'Suites: bookworm-security' 'Components: main' '' 'Types: deb' 'URIs: http://mirror.example.org/debian' \
  'Suites: bookworm' 'Components: main')"

check "a Debian entry with only contrib before the one with main" \
"velquin-src.list=deb-src http://second.example.org/debian bookworm main" \
"sources.list=deb http://mirror.example.org/debian bookworm contrib
deb http://second.example.org/debian bookworm main"

check "of two Debian entries, the first is taken" \
"velquin-src.list=deb-src http://second.example.org/debian bookworm main" \
"sources.list=deb http://second.example.org/debian bookworm main
deb http://mirror.example.org/debian bookworm main"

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

check "an entry of ours as it should be stays so" \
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

nodebian='apt knows no Debian entry for "bookworm"'
check "only updates and security, and an entry of ours from before" "FAIL:$nodebian" \
"sources.list=deb http://mirror.example.org/debian bookworm-updates main
deb http://mirror.example.org/debian-security bookworm-security main" \
"sources.list.d/velquin-src.list=deb-src http://mirror.example.org/debian bookworm main"

# The machine's own Debian entries must not be seen.
check "no sources at all" "FAIL:$nodebian"

# A derived entry that apt cannot read with the machine's sources (what
# the earlier parsing derived from the snapshot line) does not stay.
source_entry() { printf '%s\n' velquin-src.list "deb-src [signed-by=$key] $snapshot bookworm main"; }
check "a derived entry that apt cannot read is removed again" \
"FAIL:apt cannot read the sources with the source entry derived for bookworm" \
"sources.list=deb [check-valid-until=no signed-by=$key] $snapshot bookworm main"
source "$here/../../scripts/debian-sources.sh"

# With apt-get update itself, over archives in folders of the test's own.
# repository <folder> [Sources]: Debian's bookworm there, with a Packages
# index and, when asked, a Sources index holding libjpeg-turbo.
repository() {
  local dists=$1/dists/bookworm index
  mkdir -p "$dists/main/binary-amd64" "$dists/main/source"
  printf '%s\n' "Package: libjpeg62-turbo" "Version: 1:2.1.5-2" "Architecture: amd64" \
    "Source: libjpeg-turbo" "Filename: pool/main/libj/libjpeg62-turbo_2.1.5-2_amd64.deb" \
    "Size: 1" "SHA256: 0000000000000000000000000000000000000000000000000000000000000000" \
    "Description: JPEG runtime library" >"$dists/main/binary-amd64/Packages"
  if [ "${2:-}" = Sources ]; then
    printf '%s\n' "Package: libjpeg-turbo" "Binary: libjpeg62-turbo" "Version: 1:2.1.5-2" \
      "Maintainer: Nobody <nobody@example.org>" "Architecture: any" "Directory: pool/main/libj/libjpeg-turbo" \
      "Files:" " 00000000000000000000000000000000 1 libjpeg-turbo_2.1.5-2.dsc" >"$dists/main/source/Sources"
  fi
  {
    printf '%s\n' "Origin: Debian" "Label: Debian" "Suite: stable" "Codename: bookworm" \
      "Date: Sat, 10 Jun 2023 08:55:33 UTC" "Architectures: amd64" "Components: main" "SHA256:"
    for index in main/binary-amd64/Packages main/source/Sources; do
      [ -f "$dists/$index" ] || continue
      printf ' %s %s %s\n' "$(sha256sum <"$dists/$index" | cut -d' ' -f1)" "$(stat -c %s "$dists/$index")" "$index"
    done
  } >"$dists/Release"
}
repository "$scratch/repository" Sources
# A mirror that lost its Sources index since its Release file was made.
repository "$scratch/sources-lost" Sources
rm "$scratch/sources-lost/dists/bookworm/main/source/Sources"

# check_update <name> <repository> <expected>: ours an entry whose mirror
# is gone, the machine's Debian entry in the repository; what setup does
# leaves ours as expected (a one-line text, or FAIL:<what it says>).
check_update() {
  local name=$1 expected=$3 status
  local root=$scratch/case$((cases += 1))
  local parts=$root/etc/apt/sources.list.d
  apt_config "$root" 'APT::Sandbox::User "root";'
  echo "deb [trusted=yes] file:$2 bookworm main" >"$root/etc/apt/sources.list"
  echo "deb-src [trusted=yes] file:$scratch/gone bookworm main" >"$parts/velquin-src.list"
  update_package_lists bookworm >"$root/out" 2>&1
  status=$?
  case $expected in
    FAIL:*)
      expect_eq "$name: fails" 1 "$status"
      expect "$name: says why" grep -qF "${expected#FAIL:}" "$root/out"
      expect_eq "$name: ours removed, none written" "" "$(ls "$parts")"
      expect_not "$name: apt's sources read as before" ! apt-get indextargets --no-release-info
      ;;
    *)
      expect_eq "$name: succeeds" 0 "$status" || sed 's/^/    /' "$root/out" >&2
      expect_eq "$name" "$expected" "$(cat "$parts/velquin-src.list" 2>/dev/null)"
      expect_not "$name: the source package is there" ! apt-get source --print-uris -q libjpeg-turbo
      ;;
  esac
}

check_update "an entry of ours whose mirror is gone is derived anew" "$scratch/repository" \
  "deb-src [trusted=yes] file:$scratch/repository bookworm main"
check_update "a derived entry whose index cannot be fetched is removed again" "$scratch/sources-lost" \
  "FAIL:apt could not fetch the index of the source entry derived for bookworm"

unset APT_CONFIG
finish
