#!/usr/bin/env bash
# korvan30 in a real window: under Xvfb, driven by xdotool as a person would drive it. It starts, shows
# the main window "Korvan for Windows", opens a menu with the mouse and one with the keyboard, encrypts a
# file and decrypts it back, and is closed with Alt+F4, which saves its place; a second start opens it
# at the place the profile names.
# Screenshots of each step go to KV_SHOT_DIR (default: a temporary directory, removed afterwards).
# Usage: xvfb_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -x "$build/bin/korvan30" ] || { echo "FAIL: $build/bin/korvan30 is not built"; exit 1; }
tmp=$(mktemp -d)
shots=${KV_SHOT_DIR:-$tmp/shots}
mkdir -p "$shots" "$tmp/c/DATA" "$tmp/config/windows"
printf 'Quarterly figures\n' > "$tmp/c/DATA/REPORT.TXT"
printf '[drives]\nC=%s/c, fixed\n[options]\ncurrent=C\n' "$tmp" > "$tmp/config/drives.ini"
export KV_CONFIG_DIR="$tmp/config"
unset KV_HEADLESS WAYLAND_DISPLAY KV_DRIVES_INI KV_WINDOWS_DIR
export SDL_VIDEODRIVER=x11

xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -z "${KV_SHOT_DIR:-}" ] && rm -rf "$tmp" || true
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A display of our own: Xvfb picks a free number and writes it to the descriptor.
exec 9<> "$tmp/displayfd"
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  num=$(head -n1 "$tmp/displayfd" 2>/dev/null || true)
  [ -n "$num" ] && break
  sleep 0.05
done
[ -n "${num:-}" ] || fail "Xvfb did not start"
export DISPLAY=":$num"

shot() { import -display "$DISPLAY" -window root "$shots/$1.png"; }
# Pixels under the menu bar that the File and Run drop-downs cover (left of the input field, whose
# selection comes and goes with the focus), as raw PPM (no time stamps).
region() { import -display "$DISPLAY" -window root -crop 44x40+$((X + 44))+$((Y + caption + 22)) ppm:- | md5sum; }
start() {
  "$build/bin/korvan30" "$@" >"$tmp/korvan30.log" 2>&1 &
  app_pid=$!
  win=$(timeout 10 xdotool search --sync --onlyvisible --name '^Korvan for Windows$' | head -n1 || true)
  [ -n "$win" ] || fail "no main window"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 0.5
}
geometry() { xdotool getwindowgeometry --shell "$win"; }
stopped() {
  for _ in $(seq 200); do
    kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" || true; app_pid=; return 0; }
    sleep 0.05
  done
  return 1
}

start 'C:\DATA\REPORT.TXT'
shot 1-started
eval "$(geometry)"
[ "$X" = 0 ] && [ "$Y" = 0 ] || fail "a first start opens at 0,0, not at $X,$Y"
caption=20
# The pop-up menus are host windows of their own and take the input focus; without a window manager
# nothing gives it back when they close, so the main window is focused again as a desktop would.
refocus() { xdotool windowfocus --sync "$win" 2>/dev/null || true; sleep 0.3; }
# Escape closes the drop-down, a second one leaves the menu bar.
close_menu() {
  xdotool key Escape
  sleep 0.3
  refocus
  xdotool key Escape
  sleep 0.3
}
refocus
closed_menu=$(region)
# The File menu by mouse: its title at the left of the menu bar, below the caption.
xdotool mousemove --sync $((X + 16)) $((Y + caption + 10)) click 1
sleep 0.5
shot 2-file-menu-by-mouse
[ "$(region)" != "$closed_menu" ] || fail "no drop-down menu after a click on File"
close_menu
refocus
# A menu by keyboard: F10 enters the menu bar, Right moves to Run, Down opens it.
xdotool key F10
sleep 0.3
xdotool key Right Down
sleep 0.5
shot 3-run-menu-by-keyboard
[ "$(region)" != "$closed_menu" ] || fail "no drop-down menu after F10, Right, Down"
close_menu
shot 4-before-close
[ "$(region)" = "$closed_menu" ] || fail "the menu did not close with Escape"
refocus

# Encrypt the file and decrypt it back, with the mouse on the panel's and the dialogs' controls (their
# places in dialog coordinates, from the templates' layout in this font).
dialog() { # caption -> DX DY of the dialog window
  local d
  d=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1 || true)
  [ -n "$d" ] || fail "no dialog \"$1\""
  eval "$(xdotool getwindowgeometry --shell "$d" | sed 's/^/D/')"
  xdotool windowfocus --sync "$d" 2>/dev/null || true
  sleep 0.3
}
click_at() { xdotool mousemove --sync $(( $1 )) $(( $2 )) click 1; sleep 0.4; }
cp "$tmp/c/DATA/REPORT.TXT" "$tmp/original.txt"
click_at "X + 195" "Y + 88"          # the output field
xdotool type SECRET
click_at "X + 359" "Y + 95"          # Encrypt
dialog "Select Output Directory"
click_at "DX + 254" "DY + 212"       # OK: the current directory, C:\DATA
dialog "Encryption Password"
xdotool type 'open sesame'
xdotool key Tab
xdotool type 'open sesame'
xdotool key Return
sleep 1
dialog "Status Information"
shot 5-encrypted
click_at "DX + 195" "DY + 312"       # OK
[ -s "$tmp/c/DATA/SECRET.KV3" ] || fail "no archive written"
rm "$tmp/c/DATA/REPORT.TXT"
refocus
click_at "X + 50" "Y + 146"          # the archive, second in the list (REPORT.TXT, SECRET.KV3)
click_at "X + 359" "Y + 126"         # Decrypt
dialog "DeCrypt Files"
click_at "DX + 55" "DY + 229"        # All Files down
click_at "DX + 537" "DY + 107"       # OK
dialog "Select Output Directory"
click_at "DX + 254" "DY + 212"
dialog "Password for Decryption"
xdotool type 'open sesame'
xdotool key Return
sleep 1
dialog "Status Information"
shot 6-decrypted
click_at "DX + 195" "DY + 312"
cmp -s "$tmp/original.txt" "$tmp/c/DATA/REPORT.TXT" || fail "decrypted file differs from the original"
refocus
xdotool key alt+F4
stopped || fail "Alt+F4 did not end the program"
ini="$tmp/config/windows/KORVAN30.INI"
grep -qx 'L=0' "$ini" && grep -qx 'T=0' "$ini" || fail "position not saved: $(grep -E '^[LT]=' "$ini" | tr '\n' ' ')"

# The next start opens where the file says; closing writes the place again.
sed -i 's/^L=.*/L=150/; s/^T=.*/T=100/' "$ini"
start
shot 7-second-start
eval "$(geometry)"
[ "$X" = 150 ] && [ "$Y" = 100 ] || fail "second start at $X,$Y, not where the first was closed"
xdotool key alt+F4
stopped || fail "Alt+F4 did not end the second run"
grep -qx 'L=150' "$ini" && grep -qx 'T=100' "$ini" || fail "second close saved $(grep -E '^[LT]=' "$ini" | tr '\n' ' ')"
echo "main window shown, menus opened by mouse and keyboard, a file encrypted and decrypted back, position kept across two starts"
[ -n "${KV_SHOT_DIR:-}" ] && echo "screenshots in $shots" || true
