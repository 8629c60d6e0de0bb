#!/usr/bin/env bash
# The Windows program at 150% and 200% scale under Wine: the main window's
# client area is the layout's 257x353 scaled (386x530, 514x706), and its
# first button's caption is drawn inside the button's scaled place; at 150%
# the editor's cells fill its picture box to the border. A screenshot at
# each scale is kept. The prefix is put back to 100% at the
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
need_wine wineserver xwininfo import convert cc
mkdir -p "$artefacts"

set_dpi() {
  timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1

}
work=$(mktemp -d)
trap 'set_dpi 96; rm -rf "$work"' EXIT
cc -O1 -o "$work/xdnd_drop" "$(dirname "$0")/xdnd_drop.c" -lX11 || fail "could not build the drop helper"
# Red to its edges but for the top-right pixel, which the key takes away:
# the icon is red to its edges.
convert -size 64x64 xc:red -fill white -draw 'point 63,0' "BMP3:$work/red.bmp" || fail "no test picture"
at() { echo $((($1 * dpi + 48) / 96)); }  # a layout length at this DPI, as Windows rounds it
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.5; }
# The editor's picture box at this scale: its border over the cells'
# outermost pixels on all four sides, and the cells reaching the border
# everywhere (no band of button face inside it).
editor_grid() {
  local main=$1 x=$2 y=$3 editor ex ey bx by box border info
  timeout 20 "$work/xdnd_drop" "$main" $((x + $(at 90))) $((y + $(at 80))) "$work/red.bmp" || fail "the drop did not complete"
  sleep 2
  click $((x + $(at 216))) $((y + $(at 213)))   # 生成
  sleep 1
  click $((x + $(at 216))) $((y + $(at 246)))   # 修改
  for _ in $(seq 100); do
    editor=$(xdotool search --onlyvisible --name '^砚舟$' 2>/dev/null | head -n1)
    [ -n "$editor" ] && break
    sleep 0.1
  done
  [ -n "$editor" ] || fail "no editor at $percent%"
  sleep 1
  info=$(xwininfo -id "$editor")
  ex=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
  ey=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
  import -window root "$artefacts/editor_$percent.png"
  bx=$((ex + $(at 37))) by=$((ey + $(at 8))) box=$(at 240) border=$(at 1)
  strip() {  # strip X Y WIDTH HEIGHT FX: the value of FX over that part of the box
    convert "$artefacts/editor_$percent.png" -crop "$3x$4+$((bx + $1))+$((by + $2))" +repage -format "%[fx:$5]" info:
  }
  local inner=$((box - 2 * border - 40))
  for side in "0 20 $border $inner left" "$((box - border)) 20 $border $inner right" \
    "20 0 $inner $border top" "20 $((box - border)) $inner $border bottom"; do
    set -- $side
    [ "$(strip $1 $2 $3 $4 'int(255*maxima)')" -lt 60 ] || fail "at $percent% the editor's picture has no $5 border"
  done
  for side in "$border 20 1 $inner left" "$((box - border - 1)) 20 1 $inner right" \
    "20 $border $inner 1 top" "20 $((box - border - 1)) $inner 1 bottom"; do
    set -- $side
    [ "$(strip $1 $2 $3 $4 'int(255*minima.r)')" -gt 200 ] && [ "$(strip $1 $2 $3 $4 'int(255*maxima.g)')" -lt 60 ] ||
      fail "at $percent% the editor's cells do not reach its $5 border"
  done
  xdotool windowfocus --sync "$editor" key Escape
  sleep 0.5
  echo "PASS: at $percent% the editor's cells fill its picture box to the border on every side"
}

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
  [ "$percent" = 150 ] && editor_grid "$main" "$x" "$y"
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
