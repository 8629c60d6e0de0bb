# Sourced by the real-window tests: a virtual X server of the test's own, on
# a display it picks itself, taken down with the program and the work folder
# when the test ends. Expects skip(), fail() and the variable work (a fresh
# folder); sets server and DISPLAY, and app to the program's process once
# started.

server=
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server writes the number of the display it chose to fd 3.
Xvfb -displayfd 3 -screen 0 "${screen_w:-1280}x${screen_h:-1024}x24" -nolisten tcp -br 3>"$work/display" \
  2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; skip "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$work/display")"
echo "Xvfb on $DISPLAY"

# In the sanitizer build, system libraries keep some memory to the end (D-Bus,
# loaded by Qt's X11 platform; fontconfig's patterns): not the program's.
# The sanitizer reads one suppressions file, the last one named, so this
# one file holds them all.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/system_leaks.supp"

# Esc in the window $1 must end the program, within 10 s and with exit code 0.
expect_exit_on_escape() {
  xdotool windowfocus --sync "$1" key Escape
  for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && fail "the program is still running 10 s after Esc"
  wait "$app"
  local code=$?
  app=
  [ "$code" = 0 ] || fail "exit code $code after Esc"
}
