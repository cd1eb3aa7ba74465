#!/usr/bin/env bash
# The source-package entry scripts/setup writes, taken from apt sources as
# machines configure them.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/assert.sh"
source "$here/../../scripts/debian-sources.sh"

# check <name> <expected entry, or FAIL> <file=content>...
check() {
  local name=$1 expected=$2 file
  shift 2
  export APT_DIR=$scratch/$name
  mkdir -p "$APT_DIR/sources.list.d"
  for file in "$@"; do printf '%s\n' "${file#*=}" >"$APT_DIR/${file%%=*}"; done
  local entry status
  entry=$(debian_source_entry bookworm 2>"$scratch/$name.err")
  status=$?
  if [ "$expected" = FAIL ]; then
    expect_eq "$name: fails" 1 "$status"
    expect "$name: says why" grep -q 'no Debian entry for "bookworm"' "$scratch/$name.err"
  else
    expect_eq "$name: succeeds" 0 "$status"
    expect_eq "$name" "$expected" "$entry"
  fi
}

check "a mirror in deb822, with updates and security beside it" \
"Types: deb-src
URIs: http://mirror.example.org/debian
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
Suites: bookworm
Components: main" \
"sources.list.d/debian.sources=# the site's mirror
Types: deb
URIs: http://mirror.example.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Architectures: amd64 i386
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"

check "a proxy address in one-line form with options" \
"Types: deb-src
URIs: http://proxy.example.org:3142/debian/
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
Suites: bookworm
Components: main" \
"sources.list=# deb http://deb.debian.org/debian bookworm main
deb [arch=amd64,i386 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://proxy.example.org:3142/debian/ bookworm contrib main
deb http://proxy.example.org:3142/debian-security bookworm-security main"

check "a disabled entry and one without main are passed over" \
"Types: deb-src
URIs: http://second.example.org/debian
Suites: bookworm
Components: main" \
"sources.list.d/a.sources=Types: deb
URIs: http://first.example.org/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://nonfree.example.org/debian
Suites: bookworm
Components: non-free" \
"sources.list.d/b.list=deb http://second.example.org/debian bookworm main"

check "an embedded key stays whole" \
"Types: deb-src
URIs: http://mirror.example.org/debian
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UZt9q3U
 -----END PGP PUBLIC KEY BLOCK-----
Suites: bookworm
Components: main" \
"sources.list.d/k.sources=Types: deb
URIs: http://mirror.example.org/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UZt9q3U
 -----END PGP PUBLIC KEY BLOCK-----"

check "source packages configured already: nothing to add" "" \
"sources.list.d/debian.sources=Types: deb deb-src
URIs: http://mirror.example.org/debian
Suites: bookworm
Components: main"

check "an entry of ours is no configured one" \
"Types: deb-src
URIs: http://mirror.example.org/debian
Suites: bookworm
Components: main" \
"sources.list.d/velquin-src.sources=Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main" \
"sources.list=deb http://mirror.example.org/debian bookworm main"

check "only updates and security" FAIL \
"sources.list=deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main"

check "no sources at all" FAIL

finish
