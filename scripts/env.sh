# Sourced by the other scripts: the environment of every build and Wine run.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
# The program folder of scripts/run: the user's settings and history stay
# there across runs, builds, tests and set-up.
export RUN_DIR=${RUN_DIR:-$root/run}
# The build's prefix, or the copy in the Wine session of the script that
# runs this one (scripts/display.sh): each script's Wine processes run in a
# session of its own.
if [ -n "${WINE_SESSION:-}" ]; then
  export WINEPREFIX=$WINE_SESSION/prefix
else
  export WINEPREFIX=$BUILD_DIR/wineprefix
fi
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=en_US.UTF-8
unset LC_ALL
# Media playback without sound hardware: a null ALSA device.
export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$root/scripts/alsa-null.conf
export PATH=/usr/lib/wine:$PATH
