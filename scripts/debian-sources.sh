# Sourced by scripts/setup: the source-package entry that apt-get source
# needs, copied from the machine's own Debian entry for the release, so that
# a machine whose packages come from a mirror or a proxy gets its sources
# from there too. apt itself names that entry (apt-get indextargets), as it
# reads its files; it knows an archive's Origin only from the Release file
# apt-get update fetched. APT_CONFIG is honoured, as apt honours it.

# apt's sources.list.d, where our entry goes.
apt_sources_dir() {
  local dir=
  eval "$(apt-config shell dir Dir::Etc::sourceparts/d)"
  [ -n "$dir" ] && printf '%s\n' "${dir%/}"
}

fetch_package_lists() { apt-get update -q "$@"; }

# debian_entries <deb|deb-src> <codename>: the entries behind the indexes of
# that type for Debian's main of codename, in apt's order, as apt names them
# (Sourcesentry: file:line of a one-line file, file:stanza of a deb822 one).
debian_entries() {
  local found
  found=$(apt-get indextargets --format '$(SOURCESENTRY)' "Target-Of: $1" \
    "Origin: Debian" "Codename: $2" "Component: main") || return 1
  printf '%s\n' "$found" | awk 'NF && !seen[$0]++'
}

# deb822_stanza <file> <n>: stanza n as it stands, with its line ends made
# plain, counted as apt counts them: an empty line (also one of only a
# carriage return) ends a stanza, and paragraphs of comments only don't
# count.
deb822_stanza() {
  sed 's/\r$//' "$1" | awk -v n="$2" 'BEGIN { RS = "" }
    { fields = 0; m = split($0, line, "\n"); for (i = 1; i <= m; i++) if (line[i] !~ /^#/) fields = 1 }
    fields && ++k == n { print; exit }'
}

# source_entry <codename>: the entry our file needs, its file name on the
# first line and then its text: the machine's Debian entry whole, only its
# type deb-src. Nothing when source packages are configured already.
source_entry() {
  local entry file n text
  entry=$(debian_entries deb-src "$1") || return 1
  [ -z "$entry" ] || return 0
  entry=$(debian_entries deb "$1") || return 1
  entry=${entry%%$'\n'*}
  if [ -z "$entry" ]; then
    echo "apt knows no Debian entry for \"$1\" with the component main (apt-get indextargets lists" \
         "no main index of Origin Debian, Codename $1): add the entry of type deb for the suite $1" \
         "with the component main that the machine's packages come from to $(apt_sources_dir)," \
         "then run scripts/setup again" >&2
    return 1
  fi
  file=${entry%:*} n=${entry##*:}
  case $file in
    *.sources)
      text=$(deb822_stanza "$file" "$n")
      if [ -z "$text" ]; then
        echo "apt names stanza $n of $file as Debian's entry, but it is not there as apt counts them" >&2
        return 1
      fi
      ! printf '%s\n' "$text" | grep -qiE '^types:(.*[[:space:]])?deb-src([[:space:]]|$)' || return 0
      echo velquin-src.sources
      printf '%s\n' "$text" | awk 'tolower($0) ~ /^types:/ { $0 = "Types: deb-src" } 1'
      ;;
    *)
      text=$(sed -n "${n}{s/\r\$//;p}" "$file")
      if [ -z "$text" ]; then
        echo "apt names line $n of $file as Debian's entry, but the line is empty" >&2
        return 1
      fi
      echo velquin-src.list
      printf '%s\n' "$text" | sed -E 's/^([[:space:]]*)deb([[:space:]])/\1deb-src\2/'
      ;;
  esac
}

# Our entry in sources.list.d (Dir), in either spelling.
remove_source_entry() { rm -f "$1"/velquin-src.list "$1"/velquin-src.sources; }
source_entry_present() { [ -e "$1/velquin-src.list" ] || [ -e "$1/velquin-src.sources" ]; }

# write_source_entry <sources.list.d> <codename>: our file made what
# source_entry says, and kept only where apt reads the sources with it.
write_source_entry() {
  local dir=$1 entry name errors
  entry=$(source_entry "$2") || return 1
  if [ -z "$entry" ]; then
    echo "source packages for $2: configured"
    return 0
  fi
  name=${entry%%$'\n'*}
  printf '%s\n' "${entry#*$'\n'}" >"$dir/$name" || return 1
  if ! errors=$(apt-get indextargets --no-release-info 2>&1 >/dev/null); then
    remove_source_entry "$dir"
    printf '%s\n' "apt cannot read the sources with the source entry derived for $2, so it was removed:" \
      "${entry#*$'\n'}" "apt said:" "$errors" >&2
    return 1
  fi
  echo "source entry for $2, $dir/$name:"
  sed 's/^/  /' "$dir/$name"
}

# update_package_lists <codename>: apt's package lists fetched, with our
# source entry derived anew from the machine's Debian entry. Ours is no
# configuration of the machine's: it goes before the first update, so that
# a stale one (unreadable, or its mirror gone) cannot stop that update, and
# stays only where apt fetches its index. The first update keeps the lists
# of entries gone meanwhile, so that ours is not fetched whole again.
update_package_lists() {
  local dir
  dir=$(apt_sources_dir) || return 1
  remove_source_entry "$dir"
  fetch_package_lists -o APT::Get::List-Cleanup=false || return 1
  write_source_entry "$dir" "$1" || return 1
  source_entry_present "$dir" || return 0
  fetch_package_lists && return 0
  remove_source_entry "$dir"
  echo "apt could not fetch the index of the source entry derived for $1 (see above), so it was removed" >&2
  return 1
}
