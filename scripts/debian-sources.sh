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

# debian_entries <deb|deb-src> <codename>: the entries behind the indexes of
# that type for Debian's main of codename, in apt's order, as apt names them
# (Sourcesentry: file:line of a one-line file, file:stanza of a deb822 one).
# Our own entry is left out: it is no configuration of the machine's.
debian_entries() {
  local found
  found=$(apt-get indextargets --format '$(SOURCESENTRY)' "Target-Of: $1" \
    "Origin: Debian" "Codename: $2" "Component: main") || return 1
  printf '%s\n' "$found" | awk 'NF && !/\/velquin-src\.(list|sources):[0-9]+$/ && !seen[$0]++'
}

# deb822_stanza <file> <n>: stanza n as it stands, counted as apt counts
# them: paragraphs of comments only don't count.
deb822_stanza() {
  awk -v n="$2" 'BEGIN { RS = "" }
    { fields = 0; m = split($0, line, "\n"); for (i = 1; i <= m; i++) if (line[i] !~ /^#/) fields = 1 }
    fields && ++k == n { print; exit }' "$1"
}

# source_entry <codename>: the entry our file needs, its file name on the
# first line and then its text: the machine's Debian entry whole, only its
# type deb-src. Nothing when source packages are configured already.
source_entry() {
  local entry file n stanza
  entry=$(debian_entries deb-src "$1") || return 1
  [ -z "$entry" ] || return 0
  entry=$(debian_entries deb "$1") || return 1
  entry=${entry%%$'\n'*}
  if [ -z "$entry" ]; then
    echo "no Debian entry for \"$1\" with the component main among apt's sources (apt-get indextargets" \
         "lists no main index of Origin Debian, Codename $1): add the entry the machine's packages come" \
         "from, e.g. \"deb http://deb.debian.org/debian $1 main\", to $(apt_sources_dir)," \
         "then run scripts/setup again" >&2
    return 1
  fi
  file=${entry%:*} n=${entry##*:}
  case $file in
    *.sources)
      stanza=$(deb822_stanza "$file" "$n")
      ! printf '%s\n' "$stanza" | grep -qiE '^types:(.*[[:space:]])?deb-src([[:space:]]|$)' || return 0
      echo velquin-src.sources
      printf '%s\n' "$stanza" | awk 'tolower($0) ~ /^types:/ { $0 = "Types: deb-src" } 1'
      ;;
    *)
      echo velquin-src.list
      sed -n "${n}p" "$file" | sed -E 's/^([[:space:]]*)deb([[:space:]])/\1deb-src\2/'
      ;;
  esac
}

# An entry of ours that apt cannot read (as an earlier setup could derive)
# stops every apt command, apt-get update too: drop it, it is derived anew.
drop_unreadable_source_entry() {
  local dir file
  dir=$(apt_sources_dir) || return 1
  ! apt-get indextargets --no-release-info >/dev/null 2>&1 || return 0
  for file in "$dir"/velquin-src.list "$dir"/velquin-src.sources; do
    [ -e "$file" ] || continue
    rm -f "$file"
    echo "removed $file: apt could not read the sources with it"
  done
}

# sync_source_entry <codename>: our file in apt's sources.list.d made what
# source_entry says, the other spelling removed, and none left when the
# machine has no Debian entry; source_entry_written=1 when it was written,
# as apt-get update then has an index to fetch.
sync_source_entry() {
  local dir entry name text file status=0
  source_entry_written=0
  dir=$(apt_sources_dir) || return 1
  entry=$(source_entry "$1") || status=1
  name=${entry%%$'\n'*} text=${entry#*$'\n'}
  for file in "$dir"/velquin-src.list "$dir"/velquin-src.sources; do
    [ -n "$entry" ] && [ "$file" = "$dir/$name" ] || rm -f "$file"
  done
  if [ "$status" -ne 0 ]; then
    return 1
  elif [ -z "$entry" ]; then
    echo "source packages for $1: configured"
  elif [ "$(cat "$dir/$name" 2>/dev/null)" != "$text" ]; then
    printf '%s\n' "$text" >"$dir/$name" || return 1
    source_entry_written=1
    echo "wrote $dir/$name:"
    sed 's/^/  /' "$dir/$name"
  else
    echo "source packages for $1: $dir/$name"
  fi
}
