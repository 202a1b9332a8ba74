#!/usr/bin/env bash
# The lock screen on a real display: korvan30 under Xvfb with a window manager and another program.
# While the Screen Locking dialog is up the pointer stays inside it and Alt+Tab switches nothing; the
# right password frees both. Screenshots and pointer positions go to the output directory.
# Usage: lock_screen_x11.sh KORVAN30 OUTDIR. Exits 77 (skipped) without Xvfb, xdotool or a window manager.
set -euo pipefail
program=$1
out=$2
for tool in Xvfb xdotool openbox xmessage xprop import; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
[ -x "$program" ] || { echo "skipped: $program is not built"; exit 77; }
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A display of our own: Xvfb picks a free number and writes it to the descriptor (xvfb-run -a races
# for the number when several X tests start at once).
exec 9<> "$work/displayfd"
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 & pids+=($!)
num=""
for _ in $(seq 100); do
  num=$(head -n1 "$work/displayfd" 2>/dev/null || true)
  [ -n "$num" ] && break
  sleep 0.05
done
[ -n "$num" ] || fail "Xvfb did not start"
export DISPLAY=":$num"

# waits up to ${2:-10} s for the active window's name to be $1
active_is() {
  for _ in $(seq $((${2:-10} * 10))); do
    [ "$(xdotool getactivewindow getwindowname 2>/dev/null || true)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
pointer() { xdotool getmouselocation | sed 's/ screen.*//'; }
pointer_xy() { eval "$(xdotool getmouselocation --shell)"; echo "$X $Y"; }

# The DES I default "secret12", stored under the built-in store key.
mkdir -p "$work/config/windows" "$work/home"
printf '[KORVAN30]\nDUK=554684769d19da6d\n' >"$work/config/windows/KORVAN30.INI"
printf '[drives]\nC=%s, fixed\n' "$work/home" >"$work/config/drives.ini"
export KV_CONFIG_DIR="$work/config" KV_DRIVES_INI="$work/config/drives.ini"
unset KV_WINDOWS_DIR

openbox >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
xmessage -geometry +700+500 "another program" >/dev/null 2>&1 & pids+=($!)
timeout 60 xdotool search --sync --name '^xmessage$' >/dev/null || fail "xmessage did not appear"
"$program" >"$work/korvan30.log" 2>&1 & pids+=($!)
main=$(timeout 90 xdotool search --sync --name '^Korvan for Windows$' | head -1)
[ -n "$main" ] || { cat "$work/korvan30.log"; fail "the main window did not appear"; }
xdotool windowactivate --sync "$main"
active_is "Korvan for Windows" || fail "korvan30 did not become active"

# Alt+Tab works before the lock.
xdotool key alt+Tab
active_is "xmessage" || fail "Alt+Tab does not switch windows here, so the test would prove nothing"
xdotool windowactivate --sync "$main"
active_is "Korvan for Windows" || fail "korvan30 did not come back"

# Options, Lock Screen; a busy machine may drop the second key while the menu opens, so try again.
locked=""
for _ in 1 2 3; do
  xdotool key alt+o
  sleep 0.5
  xdotool key l
  if active_is "Screen Locking" 4; then locked=1; break; fi
  xdotool key Escape Escape
done
[ -n "$locked" ] || fail "the lock screen did not open"
dialog=$(xdotool getactivewindow)
eval "$(xdotool getwindowgeometry --shell "$dialog")"
left=$X top=$Y right=$((X + WIDTH)) bottom=$((Y + HEIGHT))
echo "lock dialog: $left,$top to $right,$bottom"
echo "pointer at opening: $(pointer)"
import -window root "$out/lock_x11_locked.png"

inside() {
  read -r px py < <(pointer_xy)
  [ "$px" -ge "$left" ] && [ "$px" -lt "$right" ] && [ "$py" -ge "$top" ] && [ "$py" -lt "$bottom" ]
}
# The pointer starts at the centre. Moves of the device stop at the client area (below the caption);
# warps (absolute moves) stop at the edge of the grabbing window.
read -r cx cy < <(pointer_xy)
[ $((cx - (left + right) / 2)) -le 2 ] && [ $((cx - (left + right) / 2)) -ge -2 ] ||
  fail "the pointer did not start at the dialog's centre: $(pointer)"
caption=20
for step in "-- -600 -600" "600 600" "-- -600 0" "-- 0 -600"; do
  xdotool mousemove_relative $step
  sleep 0.2
  echo "pointer pushed by $step: $(pointer)"
  inside || fail "the pointer left the lock dialog for $(pointer)"
  read -r px py < <(pointer_xy)
  [ "$py" -ge $((top + caption)) ] || fail "the pointer reached the caption at $(pointer)"
done
for target in "5 5" "1010 760" "760 540"; do
  xdotool mousemove $target
  sleep 0.2
  echo "pointer moved towards $target: $(pointer)"
  inside || fail "the pointer left the lock dialog for $(pointer)"
done
# A click where the other program's window is reaches nothing outside the dialog.
xdotool mousemove 760 540 click 1
for keys in alt+Tab alt+shift+Tab alt+Escape alt+F4; do
  xdotool key "$keys"
  sleep 0.3
  active_is "Screen Locking" || fail "$keys reached another window: $(xdotool getactivewindow getwindowname)"
done

xdotool type --delay 30 wrong
xdotool key Return
sleep 0.3
active_is "Screen Locking" || fail "a wrong password unlocked"
import -window root "$out/lock_x11_wrong.png"
xdotool key --repeat 5 --delay 20 BackSpace
xdotool type --delay 30 secret12
sleep 1 # a wrong try is followed by a rest in which no password is taken
xdotool key Return
active_is "Korvan for Windows" || fail "the right password did not unlock"

xdotool mousemove 5 5
sleep 0.2
echo "pointer after unlocking, moved to 5 5: $(pointer)"
[ "$(pointer_xy)" = "5 5" ] || fail "the pointer is still confined after unlocking"
xdotool key alt+Tab
active_is "xmessage" || fail "Alt+Tab still does nothing after unlocking"
import -window root "$out/lock_x11_unlocked.png"
echo "lock screen on a real display: pointer kept inside, window switching held off, both freed by the password"
