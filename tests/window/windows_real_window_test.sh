#!/usr/bin/env bash
# The Windows program under Wine on a virtual X server, used by mouse and
# keyboard as a person uses it:
#   - the main window appears with its caption, its buttons where the
#     layout puts them, their Chinese drawn (not as empty boxes);
#   - a picture taken in through the system's open dialog, "生成", "修改",
#     two writes and a third undone, "完成", "保存" through the system's
#     save dialog: the icon saved is the Linux converter's for that picture
#     with the two written pixels red, byte for byte;
#   - the help window opens from the editor;
#   - a drop of a file that is no picture the program takes (dropped by
#     XDND, as a file manager drops) shows the system's message box;
#   - Esc ends the program with exit code 0.
# A screenshot of each window is kept in the artefact folder.
#
#   windows_real_window_test.sh PROGRAM.exe LINUX-CONVERTER ARTEFACT_FOLDER
#
# Runs inside scripts/test-windows: WINEPREFIX names a started prefix whose
# fonts are set up, and DISPLAY the X server Wine draws on. No window
# manager runs: windows have no frame, so client and screen coordinates
# differ only by the window's position. Every Wine call has a time limit:
# a program stopped on an error box would wait for ever.
set -u
export LC_ALL=C.UTF-8

program=$1
converter=$2
artefacts=$3

. "$(dirname "${BASH_SOURCE[0]}")/wine_session.sh"
need_wine xwininfo import convert compare identify od cmp cc
# A failure keeps a screenshot of what was on the screen.
fail() { echo "FAIL: $*"; shot "$artefacts/failure.png"; exit 1; }
failed=
wrong() { echo "FAIL: $*"; failed=1; }
shot() { import -window root "$1" 2>/dev/null; }
[ -f "$program" ] || fail "no program at $program"
[ -x "$converter" ] || fail "no converter at $converter"
mkdir -p "$artefacts"
rm -f "$artefacts/failure.png"
work=$(mktemp -d)
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# White with a blue square: keying takes the white away.
picture="$work/square.bmp"
convert -size 64x64 xc:white -fill '#0000FF' -draw 'rectangle 20,20,43,43' "BMP3:$picture" ||
  fail "could not make the test picture"
# Wine's drive Z: is the root of the file system.
windows_name() { printf 'Z:%s' "${1//\//\\}"; }

timeout 300 wine "$program" >"$work/program.out" 2>&1 &
app=$!

find_window() {  # find_window NAME-REGEX [KNOWN...]: a visible window not among KNOWN
  local name=$1 id known skip
  shift
  # Any name: wider than the pop-ups Wine maps as windows of their own (a
  # combo box's list, the name box's completions).
  local least=50
  [ "$name" = . ] && least=200
  for _ in $(seq 150); do
    for id in $(xdotool search --onlyvisible --name "$name" 2>/dev/null); do
      skip=
      for known in "$@"; do [ "$id" = "$known" ] && skip=1; done
      [ -z "$skip" ] && [ "$(xwininfo -id "$id" | sed -n 's/^ *Width: *//p')" -gt "$least" ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
origin() {
  local info
  info=$(xwininfo -id "$1")
  ox=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *\([0-9-]*\).*/\1/p')
  oy=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *\([0-9-]*\).*/\1/p')
}
wait_gone() {
  for _ in $(seq 100); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
    sleep 0.1
  done
  fail "$2"
}
click() { xdotool mousemove "$1" "$2" click "${3:-1}"; sleep 0.3; }
# The darkest grey level (0 to 255) in a rectangle of a screenshot.
darkest() { convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format '%[fx:int(255*minima)]' info:; }

# Wine may make a window's X window anew (once it is shown, after a modal
# box): the main window is looked for again before each step.
find_main() {
  main=$(find_window '^砚舟专用图标生成器$') || fail "no main window"
  origin "$main"; mx=$ox; my=$oy
}
find_main
sleep 1
find_main
[ "$(xdotool getwindowname "$main")" = "砚舟专用图标生成器" ] || wrong "caption \"$(xdotool getwindowname "$main")\""
origin "$main"; mx=$ox; my=$oy
size=$(xwininfo -id "$main" | sed -n 's/^ *Width: *//p')x$(xwininfo -id "$main" | sed -n 's/^ *Height: *//p')
[ "$size" = 257x353 ] || wrong "main window's client area is $size, not 257x353"
shot "$artefacts/main_window.png"
# Each button's caption is drawn inside its place, and nothing is drawn a
# few pixels outside it.
for button in "更换图片 15 160 152 32" "保存 184 160 64 32" "生成 184 197 64 32" "修改 184 230 64 32"; do
  set -- $button
  inside=$(darkest "$artefacts/main_window.png" $((mx + $2 + 8)) $((my + $3 + 8)) $(($4 - 16)) $(($5 - 16)))
  [ "$inside" -lt 100 ] || wrong "no caption drawn inside \"$1\" at $2,$3"
done
beside=$(darkest "$artefacts/main_window.png" $((mx + 170)) $((my + 160)) 10 100)
[ "$beside" -gt 200 ] || wrong "something is drawn between the picture and the buttons"
# Chinese drawn as glyphs, not as the empty boxes a face without Chinese
# draws: the boxes of a caption are alike, so its ink has only a few
# different rows (the box's top, sides and bottom), where Chinese has many.
distinct_rows() {  # distinct_rows X Y WIDTH HEIGHT
  local part="$work/part.png" width
  convert "$artefacts/main_window.png" -crop "$3x$4+$((mx + $1))+$((my + $2))" +repage -colorspace Gray \
    -threshold 55% -trim +repage "$part" 2>/dev/null
  width=$(identify -format %w "$part")
  convert "$part" -depth 8 gray:- | od -An -v -tu1 -w"$width" | sort -u | wc -l
}
for text in "更换图片 20 165 142 22" "保存 189 165 54 22" "生成 189 202 54 22" "修改 189 235 54 22" \
  "去除背景色： 8 321 72 24" "支持拖入图片 27 62 128 40"; do
  set -- $text
  rows=$(distinct_rows $2 $3 $4 $5)
  [ "$rows" -ge 5 ] || wrong "\"$1\" is drawn as empty boxes ($rows different rows of ink)"
done

# ---- "更换图片": the picture named in the system's open dialog ----
find_main
click $((mx + 15 + 76)) $((my + 160 + 16))
dialog=$(find_window '^(Open|打开)$' "$main") || fail "no open dialog appeared"
sleep 1
shot "$artefacts/open_dialog.png"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 30 "$(windows_name "$picture")"
xdotool key Return
wait_gone "$dialog" "the open dialog did not take the picture"
sleep 1

click $((mx + 184 + 32)) $((my + 197 + 16))   # 生成
sleep 1
shot "$artefacts/main_window_generated.png"

# ---- the editor: red, two writes, a third undone, "完成" ----
click $((mx + 184 + 32)) $((my + 230 + 16))   # 修改
editor=$(find_window '^砚舟$' "$main") || fail "no editor appeared"
sleep 1
origin "$editor"; ex=$ox; ey=$oy
sleep 0.5
click $((ex + 11 + 8)) $((ey + 16 + 8))       # the red swatch
# The centre of cell (column, row), counted from 0.
cell() { click $((ex + 37 + $1 * 5 + 2)) $((ey + 8 + $2 * 5 + 2)) "${3:-1}"; }
cell 5 5
cell 10 10
cell 20 20
cell 20 20 3                                 # a right press undoes
sleep 0.5
shot "$artefacts/editor.png"
click $((ex + 206 + 10)) $((ey + 293 + 8))    # 操作说明
help=$(find_window '^砚舟$' "$main" "$editor") || wrong "no help window appeared"
if [ -n "$help" ]; then
  sleep 0.5
  shot "$artefacts/help_window.png"
  xdotool windowfocus --sync "$help" key Escape
  wait_gone "$help" "Esc did not close the help window"
fi
click $((ex + 197 + 40)) $((ey + 253 + 16))   # 完成
wait_gone "$editor" "\"完成\" did not close the editor"

# ---- "保存" through the system's save dialog ----
find_main
saved="$work/saved.ico"
click $((mx + 184 + 32)) $((my + 160 + 16))
dialog=$(find_window '^(Save As|另存为)$' "$main") || fail "no save dialog appeared"
sleep 1
shot "$artefacts/save_dialog.png"
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+a
xdotool type --delay 30 "$(windows_name "$work/saved")"   # .ico added by the dialog
xdotool key Return
wait_gone "$dialog" "the save dialog did not take the name"
for _ in $(seq 50); do [ -s "$saved" ] && break; sleep 0.1; done
[ -s "$saved" ] || fail "no icon was saved"

# The converter's icon with the two written pixels opaque red: rows are
# stored bottom first after the 62 bytes of directory and header.
"$converter" -o "$work/converted.ico" "$picture" >/dev/null 2>&1 || fail "the Linux converter failed"
for at in "5 5" "10 10"; do
  set -- $at
  printf '\x00\x00\xff\xff' | dd of="$work/converted.ico" bs=1 seek=$((62 + ((47 - $2) * 48 + $1) * 4)) conv=notrunc status=none
done
if cmp "$saved" "$work/converted.ico"; then
  echo "PASS: the icon saved is the Linux converter's with the two writes, byte for byte"
else
  wrong "the icon saved differs from the Linux converter's with the two writes"
fi

# ---- a refused drop: the system's message box with the refusal ----
find_main
cc -O1 -o "$work/xdnd_drop" "$(dirname "$0")/xdnd_drop.c" -lX11 || fail "could not build the drop helper"
printf 'not a picture' >"$work/notes.png"
timeout 20 "$work/xdnd_drop" "$main" $((mx + 90)) $((my + 80)) "$work/notes.png" || wrong "the drop did not complete"
box=$(find_window '^信息：$' "$main") || fail "no message box after a refused drop"
sleep 0.5
shot "$artefacts/refused_drop.png"
[ "$(xdotool getwindowname "$box")" = "信息：" ] || wrong "message box caption \"$(xdotool getwindowname "$box")\""
xdotool windowfocus --sync "$box" key Return
wait_gone "$box" "Return did not close the message box"
echo "PASS: a refused drop shows its message box"

# ---- Esc ends the program with 0 ----
sleep 0.5
find_main
# A click on the bare window gives it the keyboard as a person's would.
click $((mx + 175)) $((my + 60))
xdotool key Escape
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program is still running 10 s after Esc"
wait "$app"
code=$?
app=
[ "$code" = 0 ] || fail "exit code $code after Esc"
echo "PASS: Esc ends the program with exit code 0"
[ -z "$failed" ] || exit 1
