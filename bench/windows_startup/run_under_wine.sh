#!/usr/bin/env bash
# Start-up of the Windows program under Wine: from launch to the first paint
# of its main window (the drop hint's dark text appears on the screen), and
# the same for an empty Win32 window built alike (its client turns black).
# Prints the median of ROUNDS launches of each and their ratio.
#
#   bench/windows_startup/run_under_wine.sh BUILD [ROUNDS]
#
# BUILD is the MinGW-w64 build (build-windows/yzicon) with the targets yzicon
# and yzicon_empty_window built. A Wine prefix and a virtual X server of its
# own are made and taken down. The screen is polled for the paint, so each
# time is late by up to one poll (about 20 ms here): compare medians, not
# single rounds.
set -euo pipefail
export LC_ALL=C.UTF-8
build=$(cd "$1" && pwd)
rounds=${2:-11}
repo=$(cd "$(dirname "$0")/../.." && pwd)

# The prefix and what Wine makes in the temporary folder (its server's
# socket folder) in one folder; Wine without its menu builder, which would
# write menu entries into the desktop's own menus.
wine_folder=$(mktemp -d "${TMPDIR:-/tmp}/yzicon-bench-wine.XXXXXX")
export TMPDIR=$wine_folder WINEPREFIX=$wine_folder/prefix
mkdir "$WINEPREFIX"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -wr -nolisten tcp 3>"$wine_folder/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$wine_folder/display" ] && break; sleep 0.1; done
export WINEDEBUG=-all DISPLAY=":$(head -n1 "$wine_folder/display")" WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'timeout 30 wineserver -k 2>/dev/null || true; timeout 30 wineserver -w 2>/dev/null || true; kill $xvfb 2>/dev/null; rm -rf "$wine_folder"' EXIT
wineserver -p
timeout 300 wine wineboot --init >/dev/null 2>&1
"$repo/scripts/wine-fonts"

# Both windows are centred on the 1280x1024 screen with a 257x353 client;
# the drop hint lies 27,62 into the client, 128x40. The screen is white
# until a window paints there.
x=$(((1280 - 257) / 2 + 27))
y=$(((1024 - 353) / 2 + 62))
darkest() { import -window root -crop "128x40+$x+$y" +repage -colorspace Gray -format '%[fx:int(255*minima)]' info: 2>/dev/null || echo 255; }

# Milliseconds from launch to the first dark pixel in the hint's place.
launch() {
  local start end
  start=$(date +%s%N)
  timeout 60 wine "$1" >/dev/null 2>&1 &
  local app=$!
  until [ "$(darkest)" -lt 100 ]; do
    kill -0 "$app" 2>/dev/null || { echo "bench: $1 ended before painting" >&2; exit 1; }
  done
  end=$(date +%s%N)
  local window
  window=$(xdotool search --onlyvisible --name . 2>/dev/null | while read -r id; do
    [ "$(xwininfo -id "$id" | sed -n 's/^ *Width: *//p')" = 257 ] && echo "$id"; done | head -n1)
  xdotool windowfocus --sync "$window" key Escape 2>/dev/null || kill "$app"
  wait "$app" || true
  sleep 0.3
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# One launch of each first, unmeasured: Wine's own start-up files cached.
launch "$build/bin/yzicon_empty_window.exe" >/dev/null
launch "$build/bin/yzicon.exe" >/dev/null
program=() empty=()
for _ in $(seq "$rounds"); do
  empty+=("$(launch "$build/bin/yzicon_empty_window.exe")")
  program+=("$(launch "$build/bin/yzicon.exe")")
done
p=$(printf '%s\n' "${program[@]}" | median)
e=$(printf '%s\n' "${empty[@]}" | median)
echo "program: ${program[*]} ms; median $p ms"
echo "empty window: ${empty[*]} ms; median $e ms"
awk -v p="$p" -v e="$e" 'BEGIN { printf "ratio program/empty: %.2f\n", p / e }'
x86_64-w64-mingw32-strip -o "$WINEPREFIX/yzicon.exe" "$build/bin/yzicon.exe"
echo "yzicon.exe: $(stat -c %s "$build/bin/yzicon.exe") bytes as built, $(stat -c %s "$WINEPREFIX/yzicon.exe") stripped (as shipped)"
