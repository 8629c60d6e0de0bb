#!/usr/bin/env bash
# The Windows program at 150% and 200% scale under Wine: the main window's
# client area is the layout's 257x353 scaled (386x530, 514x706), and its
# first button's caption is drawn inside the button's scaled place. A
# screenshot at each scale is kept. The prefix is put back to 100% at the
# end.
#
#   windows_scaled_test.sh PROGRAM.exe ARTEFACT_FOLDER
#
# Runs inside scripts/test-windows (WINEPREFIX, DISPLAY); each program
# started reads the scale anew.
set -u
export LC_ALL=C.UTF-8
program=$1
artefacts=$2

. "$(dirname "${BASH_SOURCE[0]}")/wine_session.sh"
need_wine wineserver xwininfo import convert
mkdir -p "$artefacts"

set_dpi() {
  timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1

}
trap 'set_dpi 96' EXIT

for scale in "144 386x530 150" "192 514x706 200"; do
  set -- $scale
  dpi=$1 expected=$2 percent=$3
  set_dpi "$dpi"
  start_program "$program" "no main window at $percent%"
  # Wine may make the window's X window anew once it is shown.
  sleep 1.5
  main=$(find_main_window) || fail "the main window went at $percent%"
  info=$(xwininfo -id "$main")
  size=$(echo "$info" | sed -n 's/^ *Width: *//p')x$(echo "$info" | sed -n 's/^ *Height: *//p')
  x=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
  y=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
  import -window root "$artefacts/main_window_$percent.png"
  xdotool windowfocus --sync "$main" key Escape
  wait "$app" || fail "the program did not end with 0 at $percent%"
  [ "$size" = "$expected" ] || fail "at $percent% the client area is $size, not $expected"
  # "更换图片" at 15,160 (152x32) in the layout: its caption inside the
  # scaled place.
  s=$((dpi * 100 / 96))
  inside=$(convert "$artefacts/main_window_$percent.png" \
    -crop "$((136 * s / 100))x$((16 * s / 100))+$((x + 23 * s / 100))+$((y + 168 * s / 100))" +repage \
    -colorspace Gray -format '%[fx:int(255*minima)]' info:)
  [ "$inside" -lt 100 ] || fail "at $percent% no caption inside \"更换图片\"'s place"
  echo "PASS: at $percent% the main window is $size with its controls in their scaled places"
done
