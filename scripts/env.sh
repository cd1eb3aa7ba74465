# Sourced by the other scripts: the environment of every build and Wine run.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
# The program folder of scripts/run: the user's settings and history stay
# there across runs, builds, tests and set-up.
export RUN_DIR=${RUN_DIR:-$root/run}
export WINEPREFIX=$BUILD_DIR/wineprefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=en_US.UTF-8
unset LC_ALL
# Media playback without sound hardware: a null ALSA device.
export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$root/scripts/alsa-null.conf
export PATH=/usr/lib/wine:$PATH
