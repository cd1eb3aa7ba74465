# Sourced by scripts/setup: the source-package entry that apt-get source
# needs, taken from the machine's own configured Debian entry, so that a
# machine whose packages come from a mirror or a proxy gets its sources
# from there too.

# The apt sources of the machine: one-line lists and deb822 files, ours
# (velquin-src.*) left out.
apt_source_files() {
  local dir=${APT_DIR:-/etc/apt} file
  for file in "$dir/sources.list" "$dir"/sources.list.d/*.list "$dir"/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    case $(basename "$file") in velquin-src.*) continue ;; esac
    echo "$file"
  done
}

# Prints the configured entries of Types (deb or deb-src) for Suite with
# the component main as deb822 stanzas, each reduced to Suite and main,
# with its other fields (URIs, Signed-By, ...) as they stand; one-line
# entries are written out as stanzas. Entries marked "Enabled: no" and
# commented out don't count.
configured_entries() {
  local types=$1 suite=$2 file
  while IFS= read -r file; do
    case $file in
      *.sources) awk -v want="$types" -v suite="$suite" -f - "$file" <<'AWK'
function has(list, word,   n, i, items) {
  n = split(list, items, /[ \t]+/)
  for (i = 1; i <= n; i++) if (items[i] == word) return 1
  return 0
}
function flush(   i) {
  if (n && tolower(field["enabled"]) != "no" && has(field["types"], want) &&
      has(field["suites"], suite) && has(field["components"], "main")) {
    print "Types: " want
    for (i = 1; i <= n; i++) if (name[i] !~ /^(types|suites|components|architectures|enabled)$/) print text[i]
    print "Suites: " suite
    print "Components: main"
    print ""
  }
  n = 0
  delete field
}
/^#/ { next }
/^[ \t]*$/ { flush(); next }
/^[ \t]/ { if (n) { text[n] = text[n] "\n" $0; field[name[n]] = field[name[n]] " " $0 } next }
{
  n++
  name[n] = tolower(substr($0, 1, index($0, ":") - 1))
  text[n] = $0
  value = substr($0, index($0, ":") + 1)
  gsub(/^[ \t]+|[ \t]+$/, "", value)
  field[name[n]] = value
}
END { flush() }
AWK
        ;;
      *) awk -v want="$types" -v suite="$suite" -f - "$file" <<'AWK'
# type [options] uri suite component...
$1 == want {
  line = $0
  options = ""
  if (match(line, /\[[^]]*\]/)) {
    options = substr(line, RSTART + 1, RLENGTH - 2)
    line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
  }
  n = split(line, word, /[ \t]+/)
  if (n < 4 || word[3] != suite) next
  for (i = 4; i <= n; i++) if (word[i] == "main") break
  if (i > n) next
  print "Types: " want
  print "URIs: " word[2]
  m = split(options, option, /[ \t]+/)
  for (i = 1; i <= m; i++) {
    split(option[i], pair, "=")
    if (pair[1] == "signed-by") print "Signed-By: " pair[2]
    else if (pair[1] == "trusted") print "Trusted: " pair[2]
  }
  print "Suites: " suite
  print "Components: main"
  print ""
}
AWK
        ;;
    esac
  done < <(apt_source_files)
}

# The deb822 text of the source-package entry the machine needs for
# Suite: empty when one is configured already; fails, saying so, when the
# machine has no Debian entry for Suite with main to take it from.
debian_source_entry() {
  local suite=$1 entry
  [ -z "$(configured_entries deb-src "$suite")" ] || return 0
  entry=$(configured_entries deb "$suite" | awk 'BEGIN { RS = ""; ORS = "\n" } NR == 1')
  if [ -z "$entry" ]; then
    echo "no Debian entry for \"$suite\" with the component main among the machine's apt sources" \
         "(${APT_DIR:-/etc/apt}/sources.list, ${APT_DIR:-/etc/apt}/sources.list.d): add the one the machine's" \
         "packages come from, then run scripts/setup again" >&2
    return 1
  fi
  printf '%s\n' "$entry" | sed '1s/^Types: deb$/Types: deb-src/'
}
