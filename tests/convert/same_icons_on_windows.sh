#!/usr/bin/env bash
# The Windows converter, run under Wine, against the Linux one: for every
# row of the table at the end, over the same pictures, the two must write
# the same icons byte for byte, print the same messages and exit the same.
#
#   same_icons_on_windows.sh WINDOWS-CONVERTER LINUX-CONVERTER PICTURE-FOLDER...
#
# The Windows converter runs under $YZICON_EMULATOR, wine by default. Every
# file under the picture folders takes part, pictures that fail to
# convert included (their messages are compared too), each under a short
# name of its own so that no two clash in a batch.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 WINDOWS-CONVERTER LINUX-CONVERTER PICTURE-FOLDER..." >&2; exit 2; }
# Wine quiet, and without a display: the converter needs none.
export WINEDEBUG=${WINEDEBUG:--all} DISPLAY=
# Wine reads the arguments in the locale's encoding; the names here are UTF-8.
export LC_ALL=C.UTF-8
windows=$(realpath "$1")
linux=$(realpath "$2")
shift 2

work=$(mktemp -d "${TMPDIR:-/tmp}/yzicon-same.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -n "${YZICON_KEEP:-}" ] && trap - EXIT && echo "keeping $work"
mkdir "$work/pictures"
count=0
for folder in "$@"; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' file; do
    # The Windows build draws no SVG; its refusal is checked by its own tests.
    case $(basename "$file") in LICENSE | *.md | *.svg) continue ;; esac
    count=$((count + 1))
    extension=${file##*.}
    cp "$file" "$work/pictures/$(printf '%04d.%s' "$count" "${extension,,}")"
  done < <(find "$folder" -type f -print0 | LC_ALL=C sort -z)
done
[ "$count" -gt 0 ] || { echo "no pictures found" >&2; exit 1; }
mapfile -t pictures < <(cd "$work/pictures" && LC_ALL=C ls)

# A Chinese name with a space, for a picture and for the icons' folder; a
# picture that is a folder and one that is missing, for their messages.
for jpeg in "$work"/pictures/*.jpg; do
  "$linux" -o "$work/probe.ico" "$jpeg" 2>/dev/null && break
done
cp "$jpeg" "$work/pictures/照片 一.jpg"
mkdir "$work/pictures/文件夹.bmp"

passed=0 failed=0
# compare LABEL ARGUMENTS...: runs both converters with the arguments, each
# in a copy of the pictures of its own, and compares all they left.
compare() {
  local label=$1 row=$((passed + failed))
  shift
  for side in linux windows; do
    local folder=$work/$side/$row program=("$linux")
    [ "$side" = windows ] && program=(${YZICON_EMULATOR:-wine} "$windows")
    mkdir -p "$folder"
    cp -al "$work/pictures/." "$folder/"
    local status=0
    (cd "$folder" && "${program[@]}" "$@" >"$work/$side/$row.out" 2>"$work/$side/$row.err") || status=$?
    echo "$status" >"$work/$side/$row.status"
  done
  local icons messages status
  icons=$(find "$work/linux/$row" -type f -name '*.ico' -newer "$work/pictures" | wc -l)
  messages=$(wc -l <"$work/linux/$row.err")
  status=$(cat "$work/linux/$row.status")
  if diff -r "$work/linux/$row" "$work/windows/$row" >/dev/null &&
    cmp -s "$work/linux/$row.err" "$work/windows/$row.err" &&
    cmp -s "$work/linux/$row.out" "$work/windows/$row.out" &&
    cmp -s "$work/linux/$row.status" "$work/windows/$row.status"; then
    passed=$((passed + 1))
    printf 'same: %-52s %4d icons, %3d messages, exit %s\n' "$label" "$icons" "$messages" "$status"
  else
    failed=$((failed + 1))
    echo "DIFFERENT: $label (exit: Linux $status, Windows $(cat "$work/windows/$row.status"))"
    diff -r "$work/linux/$row" "$work/windows/$row" | head -n 5 || true
    diff "$work/linux/$row.err" "$work/windows/$row.err" | head -n 10 || true
  fi
}

compare "defaults" -o icons/ "${pictures[@]}"
compare "small, nothing keyed" --size 16 --tolerance 0 -o icons/ "${pictures[@]}"
compare "keyed on green, all tolerance, own background" \
  --key 00FF00 --tolerance 100 --background 102030 -o icons/ "${pictures[@]}"
compare "one worker, the corner keyed, small" --jobs 1 --tolerance 60 --size 16 -o icons/ "${pictures[@]}"
compare "Chinese names" -o "照片 图标.ico" "照片 一.jpg"
compare "Chinese folder, a folder and a missing picture" \
  --size 16 -o "图标 文件夹/" "照片 一.jpg" "文件夹.bmp" "不存在.jpg"
compare "a bad command line" --size 32 -o x.ico "${pictures[0]}"

echo "$count pictures: $passed rows the same, $failed different"
[ "$failed" -eq 0 ]
