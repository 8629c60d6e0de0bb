#!/usr/bin/env bash
# The Windows installer under Wine: installs silently for the current user
# (the uninstall entry names its Publisher), upgrades over a running program
# by asking it to close, the program it installed starts (its main window appears, Esc ends
# it with 0), and the silent uninstaller leaves nothing behind: no file, no
# folder, no Start-menu entry, no uninstall entry in the registry.
#
#   windows_installer_test.sh SETUP.exe
#
# Runs inside scripts/test-windows (WINEPREFIX, DISPLAY).
set -u
export LC_ALL=C.UTF-8
setup=$1

. "$(dirname "${BASH_SOURCE[0]}")/wine_session.sh"
need_wine
[ -f "$setup" ] || fail "no installer at $setup"

# The user's folders inside the prefix, as Windows names them.
windows_path() { timeout 60 wine cmd /c echo "$1" 2>/dev/null | tr -d '\r'; }
unix_path() { timeout 60 winepath -u "$1" 2>/dev/null; }
folder=$(unix_path "$(windows_path '%LOCALAPPDATA%')\\Programs\\yzicon")
menu=$(unix_path "$(windows_path '%APPDATA%')\\Microsoft\\Windows\\Start Menu\\Programs")
[ -n "$folder" ] && [ -n "$menu" ] || fail "could not find the user's folders in the prefix"
shortcut="$menu/砚舟专用图标生成器.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\yzicon'

# What Wine's menu builder would make of the shortcut on the desktop's side.
desktop_entries=("${XDG_DATA_HOME:-$HOME/.local/share}/applications/wine/Programs/砚舟专用图标生成器.desktop"
                 "${XDG_CONFIG_HOME:-$HOME/.config}/menus/applications-merged/wine-Programs-砚舟专用图标生成器.menu")
before=$(ls -l --time-style=full-iso "${desktop_entries[@]}" 2>/dev/null || true)
timeout 120 wine "$setup" /S || fail "the silent install failed"
for file in yzicon.exe yzicon-convert.exe LICENSE.txt THIRD-PARTY-LICENSES.txt README.txt uninstall.exe; do
  [ -f "$folder/$file" ] || fail "the installer did not install $file"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"
timeout 60 wine reg query "$key" >/dev/null 2>&1 || fail "no uninstall entry in the registry"
timeout 60 wine reg query "$key" /v Publisher 2>/dev/null | grep -q 'The yzicon developers' ||
  fail "no Publisher in the uninstall entry"
echo "PASS: installed silently into $folder, with a Start-menu entry and a Publisher"

# An upgrade while the program runs: the installer asks it to close, as its
# close box would, and then replaces its files.
start_program "$folder/yzicon.exe" "the installed program showed no window"
timeout 120 wine "$setup" /S || fail "the silent upgrade failed with the program running"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the upgrade left the program running"
wait "$app" || fail "the program asked to close by the upgrade ended with $?"
[ -f "$folder/yzicon.exe" ] || fail "the upgrade did not install yzicon.exe"
echo "PASS: an upgrade closes the running program first"


start_program "$folder/yzicon.exe" "the installed program showed no window"
sleep 0.5
xdotool windowfocus --sync "$main" key Escape
wait "$app"
code=$?
[ "$code" = 0 ] || fail "the installed program ended with $code after Esc"
echo "PASS: the installed program starts and Esc ends it with 0"

# The uninstaller copies itself elsewhere to remove its folder, and returns
# at once: wait for its work to be done.
timeout 60 wine "$folder/uninstall.exe" /S || fail "the silent uninstall failed"
for _ in $(seq 300); do [ -e "$folder" ] || break; sleep 0.1; done
[ -e "$folder" ] && fail "the uninstaller left $folder: $(ls -A "$folder" | tr '\n' ' ')"
[ -e "$shortcut" ] && fail "the uninstaller left the Start-menu entry"
timeout 60 wine reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left the registry entry"
echo "PASS: the silent uninstaller leaves nothing behind"

# Wine's menu builder, where it runs, writes after the installer has
# returned: wait until none runs before looking.
for _ in $(seq 300); do pgrep -f winemenubuilder >/dev/null || break; sleep 0.1; done
[ "$(ls -l --time-style=full-iso "${desktop_entries[@]}" 2>/dev/null || true)" = "$before" ] ||
  fail "the installer wrote a menu entry of the desktop outside the prefix"
echo "PASS: no menu entry of the desktop outside the prefix"
