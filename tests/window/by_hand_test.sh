#!/usr/bin/env bash
# The program on a real X server (Xvfb), used by mouse and keyboard as a
# person uses it:
#   - a picture taken in with "更换图片" (typed into the open dialog) and
#     "生成": the icon saved through the save dialog is byte for byte the
#     converter's, so the hint "支持拖入图片" was not captured into it;
#   - the open dialog on /proc and on a folder holding a FIFO: the program
#     keeps answering (Esc still closes the dialog);
#   - in the editor, a press on the cursor square and a drag over the
#     picture: the square follows the pointer, and only the pressed cell is
#     painted.
# Screenshots of the Chinese open dialog, the main window after "生成" and
# the help window are kept for a person to look at.
#
#   by_hand_test.sh PROGRAM CONVERTER ARTEFACT_FOLDER
#
# Exits 77 (skipped) when Xvfb or one of the X tools is missing. No window
# manager runs: windows have no frame, so client and screen coordinates
# differ only by the window's position.
set -u

# The caption is Chinese: xprop prints it, and xdotool matches it, as UTF-8
# only in a UTF-8 locale; in the C locale of a fresh machine xprop escapes
# it and xdotool finds nothing. So the X tools run in C.UTF-8, which every
# Debian has, and the program in the caller's locale, whatever it is.
if [ -n "${LC_ALL+set}" ]; then caller_locale=(LC_ALL="$LC_ALL"); else caller_locale=(-u LC_ALL); fi
export LC_ALL=C.UTF-8

program=$1
converter=$2
artefacts=$3

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; [ -f "$artefacts/program.out" ] && cat "$artefacts/program.out"; exit 1; }
# A check that fails the test but lets the others run.
failed=
wrong() { echo "FAIL: $*"; failed=1; }

for tool in Xvfb xwininfo xdotool import convert mkfifo cmp; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[ -x "$program" ] || fail "no program at $program"
[ -x "$converter" ] || fail "no converter at $converter"
mkdir -p "$artefacts"
work=$(mktemp -d)

. "$(dirname "$0")/x_server.sh"

# A home of its own: the dialogs start in its pictures folder.
export HOME="$work/home"
mkdir -p "$HOME/Pictures" "$work/pictures" "$work/special" "$work/icons"
unset XDG_CONFIG_HOME
# White with a blue square: keying takes the white away.
picture="$work/pictures/square.bmp"
convert -size 64x64 xc:white -fill '#0000FF' -draw 'rectangle 20,20,43,43' "BMP3:$picture" ||
  fail "could not make the test picture"
mkfifo "$work/special/pipe"
printf 'notes' >"$work/special/notes"

QT_QPA_PLATFORM=xcb env "${caller_locale[@]}" "$program" >"$artefacts/program.out" 2>&1 &
app=$!

main=$(timeout 20 xdotool search --sync --onlyvisible --name '^砚舟专用图标生成器$' 2>/dev/null | head -n1)
[ -n "$main" ] || fail "no main window appeared"

# Position of a window's client area on the screen.
origin() {
  local info
  info=$(xwininfo -id "$1")
  ox=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *\([0-9-]*\).*/\1/p')
  oy=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *\([0-9-]*\).*/\1/p')
}
# The program's visible windows other than those given.
other_window() {
  local id skip known
  for id in $(xdotool search --onlyvisible --class yzicon 2>/dev/null); do
    skip=
    for known in "$@"; do [ "$id" = "$known" ] && skip=1; done
    [ -z "$skip" ] && [ "$(xwininfo -id "$id" | sed -n 's/^ *Width: *//p')" -gt 50 ] && { echo "$id"; return; }
  done
}
# The same among the small ones (a completion list can be narrow).
other_window_small() {
  local id skip known
  for id in $(xdotool search --onlyvisible --class yzicon 2>/dev/null); do
    skip=
    for known in "$@"; do [ "$id" = "$known" ] && skip=1; done
    [ -z "$skip" ] && { echo "$id"; return; }
  done
}
wait_for_window() {  # wait_for_window KNOWN... ; prints the new window
  local id
  for _ in $(seq 100); do
    id=$(other_window "$@")
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Waits up to 10 s for a window to go; fails with the reason given if not.
wait_gone() {
  for _ in $(seq 100); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
    sleep 0.1
  done
  fail "$2"
}
click() { xdotool mousemove "$1" "$2" click 1; }
pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info:; }
# Red as the palette's red paints it, give or take the picture box's
# smoothing at the edges of a cell.
is_red() { [ $((16#${1:0:2})) -gt 200 ] && [ $((16#${1:2:2})) -lt 80 ] && [ $((16#${1:4:2})) -lt 80 ]; }
shot() { import -window root "$1"; }

origin "$main"; mx=$ox; my=$oy
echo "main window at $mx,$my"

# ---- "更换图片": the picture typed into the Chinese open dialog ----
click $((mx + 15 + 76)) $((my + 160 + 16))
dialog=$(wait_for_window "$main") || fail "no open dialog appeared"
sleep 0.5
shot "$artefacts/open_dialog.png"
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+a
xdotool type --delay 20 "$picture"
xdotool key Return
wait_gone "$dialog" "the open dialog did not take $picture"

click $((mx + 184 + 32)) $((my + 197 + 16))   # 生成
sleep 0.5
shot "$artefacts/generated_after_open.png"

# ---- "保存": the name proposed, then a name typed ----
click $((mx + 184 + 32)) $((my + 160 + 16))
dialog=$(wait_for_window "$main") || fail "no save dialog appeared"
xdotool windowfocus --sync "$dialog"
saved="$work/icons/square.ico"
xdotool key ctrl+a
xdotool type --delay 20 "$saved"
xdotool key Return
wait_gone "$dialog" "the save dialog did not take $saved"
for _ in $(seq 50); do [ -s "$saved" ] && break; sleep 0.1; done
[ -s "$saved" ] || fail "no icon was saved"
"$converter" -o "$work/converted.ico" "$picture" >/dev/null 2>&1 || fail "the converter failed"
if cmp -s "$saved" "$work/converted.ico"; then
  echo "PASS: the icon made after \"更换图片\" is the converter's, byte for byte"
else
  wrong "the icon made after \"更换图片\" differs from the converter's (the hint was captured?)"
fi

# ---- the editor: a drag that starts on the cursor square ----
click $((mx + 184 + 32)) $((my + 230 + 16))   # 修改
editor=$(wait_for_window "$main") || fail "no editor appeared"
sleep 0.5
origin "$editor"; ex=$ox; ey=$oy
echo "editor at $ex,$ey"
click $((ex + 11 + 8)) $((ey + 16 + 8))       # 标签左1: red
# Cell (column, row) counted from 1: its centre on the screen, and the
# centre of the cursor square on it (one pixel up and left, the border's).
cell_x() { echo $((ex + 37 + 1 + ($1 - 1) * 5 + 2)); }
cell_y() { echo $((ey + 8 + 1 + ($1 - 1) * 5 + 2)); }
xdotool mousemove "$(cell_x 5)" "$(cell_y 5)"
sleep 0.3
xdotool mousemove "$(($(cell_x 5) - 1))" "$(($(cell_y 5) - 1))"   # on the square
sleep 0.3
xdotool mousedown 1
for column in $(seq 6 40); do
  xdotool mousemove "$(cell_x "$column")" "$(cell_y 5)"
  sleep 0.02
done
sleep 0.5
shot "$work/drag.png"
xdotool mouseup 1
cp "$work/drag.png" "$artefacts/editor_drag.png"
square=$(pixel "$work/drag.png" $(($(cell_x 40) - 1)) $(($(cell_y 5) - 1)))
start=$(pixel "$work/drag.png" "$(cell_x 5)" "$(cell_y 5)")
between=$(pixel "$work/drag.png" "$(cell_x 20)" "$(cell_y 5)")
if ! is_red "$square"; then
  wrong "the cursor square did not follow the drag to cell 40 (saw $square there)"
elif ! is_red "$start"; then
  wrong "the press on the square did not paint its cell (saw $start)"
elif is_red "$between"; then
  wrong "the drag painted cells on its way"
else
  echo "PASS: the cursor square followed a drag that began on it; only the pressed cell was painted"
fi

# ---- the help window ----
click $((ex + 206 + 20)) $((ey + 293 + 8))
help=$(wait_for_window "$main" "$editor") || fail "no help window appeared"
sleep 0.5
shot "$artefacts/help_window.png"
xdotool windowfocus --sync "$help" key Escape
wait_gone "$help" "Esc did not close the help window"

xdotool windowfocus --sync "$editor" key Escape
wait_gone "$editor" "Esc did not close the editor"

# ---- the open dialog on /proc and on a folder holding a FIFO ----
for folder in /proc "$work/special"; do
  click $((mx + 15 + 76)) $((my + 160 + 16))
  dialog=$(wait_for_window "$main") || fail "no open dialog appeared (for $folder)"
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 20 "$folder/"
  sleep 1
  xdotool key Return
  sleep 2
  xdotool type --delay 20 "n"
  sleep 1
  # The name box opens no completion list: the program's only windows are
  # the main window and the dialog, and one Esc closes the dialog.
  popup=$(other_window "$main" "$dialog")
  [ -z "$popup" ] && [ -z "$(other_window_small "$main" "$dialog")" ] ||
    wrong "a window other than the dialog opened after $folder/n was typed"
  xdotool key Escape
  wait_gone "$dialog" "the program stopped answering after $folder/ was typed into the open dialog"
  kill -0 "$app" 2>/dev/null || fail "the program ended in the open dialog on $folder"
  echo "PASS: the open dialog on $folder kept the program answering"
done

expect_exit_on_escape "$main"
echo "screenshots in $artefacts"
[ -z "$failed" ] || exit 1
echo "PASS"
