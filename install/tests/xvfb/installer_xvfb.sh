#!/usr/bin/env bash
# The installer on a real display, under Xvfb bare or under openbox, driven by xdotool as a person
# would: it installs from disks on slow media (every read of theirs waits), showing its progress dialog
# painted while the first file is read and no remains of the disk prompt after it; a second
# installation elsewhere; the removal of the first leaves the second's files and menu entries; a link
# and another program's INSTALL.LOG in a destination are left alone; without a display it fails with
# a message.
# Screenshots go to KV_SHOT_DIR (default: a temporary directory, removed afterwards).
# Usage: installer_xvfb.sh BUILD_DIR SLOW_READ_LIB bare|openbox
set -euo pipefail
build=$1
slow=$2
mode=$3
tools="Xvfb xdotool import convert compare"
[ "$mode" = openbox ] && tools="$tools openbox"
for tool in $tools; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -f "$build/disks/DISK1/INSTALL.EXE" ] || { echo "FAIL: the disks are not built"; exit 1; }
tmp=$(mktemp -d)
shots=${KV_SHOT_DIR:-$tmp/shots}
mkdir -p "$shots" "$tmp/a" "$tmp/c" "$tmp/config" "$tmp/xdg-config" "$tmp/xdg-data"
cp -r "$build/disks/DISK1" "$build/disks/DISK2" "$tmp/a/"
printf '[drives]\nA=%s/a, removable\nC=%s/c, fixed\n[options]\ncurrent=A\n' "$tmp" "$tmp" > "$tmp/config/drives.ini"
export KV_CONFIG_DIR="$tmp/config" XDG_CONFIG_HOME="$tmp/xdg-config" XDG_DATA_HOME="$tmp/xdg-data"
unset KV_HEADLESS WAYLAND_DISPLAY KV_DRIVES_INI KV_WINDOWS_DIR
export SDL_VIDEODRIVER=x11

pids=()
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -z "${KV_SHOT_DIR:-}" ] && rm -rf "$tmp" || true
}
trap cleanup EXIT
fail() { echo "FAIL ($mode): $*"; exit 1; }

# Without a display: a failing status and a message, nothing copied.
set +e
(cd "$tmp/a/DISK1" && env -u DISPLAY ./INSTALL.EXE >"$tmp/nodisplay.log" 2>&1 </dev/null)
status=$?
set -e
[ "$status" != 0 ] || fail "without a display the installer ends with 0"
grep -q 'waits for input that will never come' "$tmp/nodisplay.log" || fail "no message without a display: $(cat "$tmp/nodisplay.log")"
[ ! -e "$tmp/c/KORVAN" ] || fail "something was installed without a display"

exec 9<> "$tmp/displayfd"
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 & pids+=($!)
for _ in $(seq 100); do
  num=$(head -n1 "$tmp/displayfd" 2>/dev/null || true)
  [ -n "$num" ] && break
  sleep 0.05
done
[ -n "${num:-}" ] || fail "Xvfb did not start"
export DISPLAY=":$num"
if [ "$mode" = openbox ]; then
  openbox >/dev/null 2>&1 & pids+=($!)
  sleep 0.5
fi

shot() { import -display "$DISPLAY" -window root "$shots/$mode-$1.png"; }
window() { timeout 15 xdotool search --sync --onlyvisible --name "$1" | head -n1 || true; }
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; sleep 0.3; }
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}
# Share of the pixels of the screen's area GEOM in colour C, per SCALE: share_of C GEOM SCALE.
share_of() {
  import -display "$DISPLAY" -window root -crop "$2" ppm:- |
    convert ppm:- +repage -fill black +opaque "$1" -fill white -opaque "$1" -format "%[fx:int($3*mean)]" info:
}
# Share of the pixels of a window's area in the dialog face colour (light grey), in percent.
face_share() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  share_of 'rgb(192,192,192)' "${WIDTH}x${HEIGHT}+${X}+${Y}" 100
}
start() {
  (cd "$tmp/a/DISK1" && exec env LD_PRELOAD="$slow" KV_SLOW_DIR="$tmp/a" KV_SLOW_MS="${KV_SLOW_MS:-40}" \
    KV_SLOW_OPEN_MS="${KV_SLOW_OPEN_MS:-700}" ./INSTALL.EXE) \
    >"$tmp/install.log" 2>&1 &
  app=$!
  dlg=$(window '^Korvan for Windows Version 3.0 - Installation$')
  [ -n "$dlg" ] || fail "no install dialog"
  focus "$dlg"
}
ended() {
  for _ in $(seq 300); do
    kill -0 "$app" 2>/dev/null || { wait "$app"; local s=$?; app=; return $s; }
    sleep 0.05
  done
  fail "the installer did not end"
}
# The install dialog holds C:\KORVAN, the caret at its end: extra text completes the directory.
install_to() {
  local extra=$1 step=$2
  start
  [ -n "$extra" ] && xdotool type --delay 20 "$extra"
  xdotool key Return
  # Slow media: the first file takes seconds, and the progress dialog is up and painted meanwhile.
  sleep 1.5
  progress=$(window '^Korvan for Windows Version 3.0 - Setup$')
  [ -n "$progress" ] || fail "no progress dialog"
  shot "$step-1-first-file"
  share=$(face_share "$progress")
  [ "$share" -ge 40 ] || fail "the progress dialog is blank while the first file is read ($share% face)"
  # Disk 2 is asked for: its prompt lies over the progress dialog.
  prompt=
  for _ in $(seq 300); do
    for w in $(xdotool search --onlyvisible --name '^Korvan for Windows Version 3.0 - Setup$' 2>/dev/null); do
      [ "$w" != "$progress" ] && prompt=$w
    done
    [ -n "$prompt" ] && break
    sleep 0.05
  done
  [ -n "$prompt" ] || fail "no disk prompt"
  focus "$prompt"
  eval "$(xdotool getwindowgeometry --shell "$prompt")"
  px=$X py=$Y pw=$WIDTH ph=$HEIGHT
  shot "$step-2-disk-prompt"
  xdotool key Home shift+End
  xdotool type --delay 20 'A:\DISK2'
  xdotool key Return
  sleep 0.5
  open=$(xdotool search --onlyvisible --name '^Korvan for Windows Version 3.0 - Setup$' 2>/dev/null | wc -l)
  [ "$open" = 1 ] || fail "the disk prompt is still open ($open windows)"
  # DOSPROBE.EX_ is being found on disk 2: where the prompt was, the progress dialog shows again.
  shot "$step-3-after-prompt"
  # Where the prompt was, the picture is the progress dialog's again: most of it differs from the prompt.
  crop() { convert "$shots/$mode-$1.png" -crop "${pw}x${ph}+${px}+${py}" +repage "$tmp/$1.ppm"; }
  crop "$step-2-disk-prompt"
  crop "$step-3-after-prompt"
  changed=$(compare -metric AE "$tmp/$step-2-disk-prompt.ppm" "$tmp/$step-3-after-prompt.ppm" null: 2>&1 || true)
  [ $((changed * 100 / (pw * ph))) -ge 20 ] ||
    fail "the closed disk prompt's image stays (only $changed of $((pw * ph)) pixels changed)"
  box=$(window '^Korvan Installation$')
  [ -n "$box" ] || fail "no completion box: $(cat "$tmp/install.log")"
  shot "$step-4-complete"
  focus "$box"
  xdotool key Return
  ended || fail "the installer failed"
}

install_to "" first
[ -f "$tmp/c/KORVAN/KORVAN30.EXE" ] && [ -f "$tmp/c/KORVAN/INSTALL.LOG" ] || fail "first installation incomplete"
KV_SLOW_MS=0 KV_SLOW_OPEN_MS=0 install_to "2" second
[ -f "$tmp/c/KORVAN2/KORVAN30.EXE" ] || fail "second installation incomplete"
entries() { ls "$tmp/xdg-data/applications" 2>/dev/null | wc -l; }
[ "$(entries)" = 4 ] || fail "$(entries) menu entries after two installations"

"$build/bin/install" --remove "$tmp/c/KORVAN" >"$tmp/remove.log" 2>&1 || fail "removal failed: $(cat "$tmp/remove.log")"
[ ! -e "$tmp/c/KORVAN" ] || fail "the first installation is still there"
[ -f "$tmp/c/KORVAN2/KORVAN30.EXE" ] || fail "the removal took the second installation's files"
[ "$(entries)" = 4 ] || fail "the removal took the second installation's menu entries ($(entries) left)"
for e in "$tmp/xdg-data/applications"/*; do
  grep -qx "Path=$tmp/c/KORVAN2" "$e" || fail "$e is not the second installation's"
done
grep -q '^Icon=/' "$tmp/xdg-data/applications"/*korvan-for-windows-*.desktop ||
  grep -lq '^Icon=/' "$tmp/xdg-data/applications"/*.desktop || fail "no entry with an icon"

# A link and another program's INSTALL.LOG in the destination are left alone.
mkdir -p "$tmp/c/LINKED" "$tmp/c/FOREIGN"
printf 'precious\n' > "$tmp/outside.txt"
ln -s "$tmp/outside.txt" "$tmp/c/LINKED/INSTALL.LOG"
printf 'Setup log of another program\r\nFile=MYNOTES.TXT\r\n' > "$tmp/c/FOREIGN/INSTALL.LOG"
printf 'mine\n' > "$tmp/c/FOREIGN/MYNOTES.TXT"
for d in LINKED FOREIGN; do
  start
  xdotool key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
  xdotool type --delay 20 "$d"
  xdotool key Return
  box=$(window '^Install Error$')
  [ -n "$box" ] || fail "no message for the INSTALL.LOG in $d"
  shot "refused-$d"
  focus "$box"
  xdotool key Return
  dlg=$(window '^Korvan for Windows Version 3.0 - Installation$')
  [ -n "$dlg" ] || fail "the install dialog does not come back after the message"
  focus "$dlg"
  xdotool key Escape
  box=$(window '^Install Error$')
  [ -n "$box" ] || fail "no exit question"
  focus "$box"
  xdotool key y
  ended || true
  [ ! -e "$tmp/c/$d/KORVAN30.EXE" ] || fail "installed into $d"
done
[ "$(cat "$tmp/outside.txt")" = precious ] || fail "the link's target was written"
[ -L "$tmp/c/LINKED/INSTALL.LOG" ] || fail "the link was replaced"
grep -q 'Setup log of another program' "$tmp/c/FOREIGN/INSTALL.LOG" || fail "the foreign record was changed"
"$build/bin/install" --remove "$tmp/c/FOREIGN" >"$tmp/remove2.log" 2>&1 && fail "removal by a foreign record succeeded"
[ -f "$tmp/c/FOREIGN/MYNOTES.TXT" ] || fail "removal by a foreign record took the user's file"
echo "$mode: installed twice from slow disks, removed the first, left the link and the foreign record alone"
