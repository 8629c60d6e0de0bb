#!/usr/bin/env bash
# Started where it can show no window, the program says so in one line of
# its own and ends with 1, never with Qt's abort (exit 134 and a core dump):
# with no display named at all, and with a display named that nothing
# answers on. Named a platform that needs no display, it starts.
#
#   no_display_test.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=
fail() { echo "FAIL: $*"; failed=1; }
said="^yzicon: 需要图形显示.*/ needs a display: start it in a desktop session, or over ssh with X forwarding"

# start SECONDS VARIABLE=VALUE...: the program with those of the display's
# variables alone, in no particular locale, stopped after SECONDS (timeout's
# exit 124 then: it had started); sets code, out and err.
start() {
  local seconds=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANG -u LC_ALL "$@" \
    timeout "$seconds" "$program" >"$work/out" 2>"$work/err"
  code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

start 60
[ "$code" = 1 ] || fail "with no display named: exit $code, not 1"
[ "$(wc -l <"$work/err")" = 1 ] || fail "with no display named: not one line on standard error: $err"
grep -q "$said" "$work/err" || fail "with no display named, it said: $err"
[ -z "$out" ] || fail "with no display named, it wrote on standard output: $out"

# A display number no X server here listens on: Qt's own warnings first,
# which name the display, then the program's line in place of the abort.
start 60 DISPLAY=:65533
[ "$code" = 1 ] || fail "with a display that does not answer: exit $code, not 1: $err"
tail -n1 "$work/err" | grep -q "$said" ||
  fail "with a display that does not answer, it did not end on its line: $err"

# Refused, it would have ended at once; it is still running when stopped.
start 3 QT_QPA_PLATFORM=offscreen
[ "$code" = 124 ] || fail "on the offscreen platform it did not start, but ended with $code: $err"

[ -z "$failed" ] || exit 1
echo "PASS: one line and exit 1 without a display; started on the offscreen platform"
