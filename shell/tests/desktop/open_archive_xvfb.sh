#!/usr/bin/env bash
# An archive opened from the desktop starts korvan30 through the installed desktop entry, with the
# prefix's bin off PATH: under Xvfb, bare or under openbox, `gio open` on a .kv3 file brings up the main
# window with the archive as its input file.
# Screenshots go to KV_SHOT_DIR (default: a temporary directory, removed afterwards).
# Usage: open_archive_xvfb.sh BUILD_DIR bare|openbox
set -euo pipefail
build=$1
mode=$2
tools="Xvfb xdotool import gio update-mime-database update-desktop-database"
[ "$mode" = openbox ] && tools="$tools openbox"
for tool in $tools; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
tmp=$(mktemp -d)
shots=${KV_SHOT_DIR:-$tmp/shots}
prefix="$tmp/elsewhere prefix"
mkdir -p "$shots" "$tmp/c" "$tmp/config"
cmake --install "$build" --prefix "$prefix" >/dev/null
printf '[drives]\nC=%s/c, fixed\n[options]\ncurrent=C\n' "$tmp" > "$tmp/config/drives.ini"
export KV_CONFIG_DIR="$tmp/config"
unset KV_HEADLESS WAYLAND_DISPLAY KV_DRIVES_INI KV_WINDOWS_DIR
export SDL_VIDEODRIVER=x11

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -z "${KV_SHOT_DIR:-}" ] && rm -rf "$tmp" || true
}
trap cleanup EXIT
fail() { echo "FAIL ($mode): $*"; exit 1; }

printf 'Quarterly figures\n' > "$tmp/c/report.txt"
printf 'pass word\n' > "$tmp/pw"
(cd "$tmp/c" && "$prefix/bin/kv3" a -q --password-file="$tmp/pw" "$tmp/c/figures.kv3" report.txt 2>/dev/null) ||
  fail "kv3 cannot make the archive"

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

# Only the system's folders and the prefix: no bin of the prefix on PATH, no entry in the home.
env PATH=/usr/bin:/bin XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$tmp/nohome" \
  gio open "$tmp/c/figures.kv3" || fail "gio open failed"
win=$(timeout 10 xdotool search --sync --onlyvisible --name '^Korvan for Windows$' | head -n1 || true)
[ -n "$win" ] || fail "no main window: the desktop found no program for the archive"
app=$(xdotool getwindowpid "$win" 2>/dev/null || pgrep -f "$prefix/bin/korvan30" | head -n1 || true)
[ -n "$app" ] && pids+=("$app")
[ "$(readlink -f /proc/"$app"/exe 2>/dev/null)" = "$(readlink -f "$prefix/lib/korvan/korvan30")" ] ||
  fail "the window is not the installed program's"
sleep 0.5
import -display "$DISPLAY" -window root "$shots/open-archive-$mode.png"
# The input field shows the archive: its pixels differ from those of an empty field, which the output
# field beside it is.
eval "$(xdotool getwindowgeometry --shell "$win")"
field() { import -display "$DISPLAY" -window root -crop 120x12+$((X + 96))+$((Y + $1)) ppm:- | md5sum; }
[ "$(field 54)" != "$(field 82)" ] || fail "the input field is empty"
echo "$mode: the installed entry started $prefix/bin/korvan30 with the archive"
