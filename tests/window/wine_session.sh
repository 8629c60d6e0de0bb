# Sourced by the tests of the Windows program under Wine, which run inside
# scripts/test-windows (it sets WINEPREFIX and DISPLAY): skip() and fail(),
# a check for what a test needs, and the program started with its main
# window found. Every Wine call has a time limit: a program stopped on an
# error box would wait for ever.

# Whoever started Wine, its menu builder stays off: an installer run here
# must not put Start-menu entries into the desktop's menus.
case ${WINEDLLOVERRIDES:-} in
  *winemenubuilder*) ;;
  *) export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d" ;;
esac

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

# need_wine [TOOL...]: skips the test unless Wine, xdotool, timeout and each
# tool named are installed and scripts/test-windows has started Wine.
need_wine() {
  local tool
  for tool in wine xdotool timeout "$@"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
  [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] || skip "run from scripts/test-windows (WINEPREFIX and DISPLAY)"
}

# The main window's X window once it shows, waited for up to 15 s.
find_main_window() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name '^砚舟专用图标生成器$' 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# start_program PROGRAM.exe FAILURE: the program under Wine, app its
# process and main its main window; the test fails with FAILURE when no
# main window shows.
start_program() {
  timeout 120 wine "$1" >/dev/null 2>&1 &
  app=$!
  main=$(find_main_window) || { kill "$app"; fail "$2"; }
}
