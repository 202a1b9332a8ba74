#!/usr/bin/env bash
# Installs the build into a temporary prefix as `cmake --install` does for a user, and checks what a
# desktop sees there: the entry validates, the links start the programs beside their library, and the
# desktop's file-type lookup names the KV3 type for a real archive (by name and by its contents).
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in desktop-file-validate update-mime-database xdg-mime gio; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix with blank"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
desktop="$prefix/share/applications/korvan30.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
# The installed program by its absolute path, so that the entry works with bin/ off PATH.
grep -qxF "Exec=\"$prefix/bin/korvan30\" %f" "$desktop" || fail "Exec line: $(grep ^Exec= "$desktop")"
grep -qxF "TryExec=$prefix/bin/korvan30" "$desktop" || fail "TryExec line: $(grep ^TryExec= "$desktop")"
grep -qx 'MimeType=application/x-korvan-archive;' "$desktop" || fail "MimeType line"
[ -f "$prefix/share/icons/hicolor/32x32/apps/korvan30.png" ] || fail "no icon"
file "$prefix/share/icons/hicolor/32x32/apps/korvan30.png" | grep -q 'PNG image data, 32 x 32' || fail "icon is no 32x32 PNG"
for size in 16 32 64 128 256; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/korvan30.png" | grep -q "PNG image data, $size x $size" ||
    fail "no ${size}x${size} icon"
done
for p in korvan30 kv3 desprobe dosprobe; do
  zcat "$prefix/share/man/man1/$p.1.gz" | grep -q '^\.TH' || fail "no man page for $p"
done
grep -q '^complete .*-F _kv3 kv3$' "$prefix/share/bash-completion/completions/kv3" || fail "no bash completion for kv3"
for p in korvan30 kv3 desprobe dosprobe; do
  [ -L "$prefix/bin/$p" ] || fail "bin/$p is no link"
  [ -x "$prefix/bin/$p" ] || fail "bin/$p does not lead to a program"
done
[ -f "$prefix/lib/korvan/libciphra.so" ] || fail "no libciphra.so"
[ -f "$prefix/lib/korvan/KORVAN3U.HLP" ] || fail "no help file beside the program"

# A real archive, made by the installed kv3 (which finds its library beside itself).
export KV_CONFIG_DIR="$tmp/config"
cd "$tmp"
printf 'Quarterly figures\n' > report.txt
printf 'pass word\n' > pw
"$prefix/bin/kv3" a -q --password-file=pw "$tmp/archive.kv3" report.txt || fail "installed kv3 cannot encrypt"
cp archive.kv3 renamed.bin
printf 'not an archive\n' > plain.bin
mime() { XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$1"; }
[ "$(mime archive.kv3)" = application/x-korvan-archive ] || fail "archive.kv3 is $(mime archive.kv3)"
[ "$(mime renamed.bin)" = application/x-korvan-archive ] || fail "magic: renamed.bin is $(mime renamed.bin)"
[ "$(mime plain.bin)" != application/x-korvan-archive ] || fail "a plain file passes for an archive"
# The desktop finds the program for the type with the prefix's bin off PATH.
apps=$(env PATH=/usr/bin:/bin XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$tmp/nohome" \
  gio mime application/x-korvan-archive)
grep -qx $'\tkorvan30.desktop' <<<"$apps" || fail "gio finds no application for the type: $apps"
echo "installed to $prefix: entry, icon, links, library, help file and the KV3 type are in place"
