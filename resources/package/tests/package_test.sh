#!/usr/bin/env bash
# Builds the Debian package as `cmake --build build --target package` does (CPack, into a directory of
# its own so that parallel runs and the build's own package stay apart), checks what lintian says and
# what the package holds, then runs the programs as they lie in the extracted package.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
for tool in cpack dpkg-deb lintian desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack"; }
deb="$tmp/out/korvan_${version}_amd64.deb"
[ -f "$deb" ] || fail "no korvan_${version}_amd64.deb: $(ls "$tmp/out")"

# lintian: no error; the warnings are printed for the log.
lintian "$deb" >"$tmp/lintian.log" 2>&1 || true
cat "$tmp/lintian.log"
if grep -q '^E: ' "$tmp/lintian.log"; then fail "lintian reports errors"; fi

# Depends comes from the programs' shared libraries.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libsdl2-2.0-0 libfreetype6; do
  [[ $depends == *"$lib ("* ]] || fail "Depends lacks $lib: $depends"
done

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
for p in korvan30 kv3 desprobe dosprobe; do
  [ -L "$root/usr/bin/$p" ] || fail "/usr/bin/$p is no link"
  [ "$(readlink -f "$root/usr/bin/$p")" = "$(readlink -f "$root/usr/lib/korvan/$p")" ] || fail "/usr/bin/$p leads elsewhere"
  [ -x "$root/usr/lib/korvan/$p" ] || fail "/usr/lib/korvan/$p is not executable"
  file -L "$root/usr/bin/$p" | grep -q ', stripped' || fail "$p is not stripped"
  zcat "$root/usr/share/man/man1/$p.1.gz" | grep -q '^\.TH' || fail "no manual page for $p"
done
[ -f "$root/usr/lib/korvan/libciphra.so" ] || fail "no libciphra.so beside the programs"
cmp -s "$root/usr/lib/korvan/KORVAN3U.HLP" "$build/bin/KORVAN3U.HLP" || fail "no help file beside korvan30"
desktop-file-validate "$root/usr/share/applications/korvan30.desktop" || fail "desktop entry"
# The entry names the program where the package puts it, not where it was staged.
grep -qx 'Exec="/usr/bin/korvan30" %f' "$root/usr/share/applications/korvan30.desktop" ||
  fail "desktop entry: $(grep ^Exec= "$root/usr/share/applications/korvan30.desktop")"
grep -q 'type="application/x-korvan-archive"' "$root/usr/share/mime/packages/korvan30.xml" || fail "MIME type"
for size in 16 32 64 128 256; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/korvan30.png" | grep -q "PNG image data, $size x $size" ||
    fail "no ${size}x${size} icon"
done
grep -q '^complete .*-F _kv3 kv3$' "$root/usr/share/bash-completion/completions/kv3" || fail "no bash completion"
grep -q '^Files: \*' "$root/usr/share/doc/korvan/copyright" || fail "no copyright file"
zcat "$root/usr/share/doc/korvan/changelog.gz" | grep -q "^korvan ($version)" || fail "changelog"

# The packaged programs find their library beside themselves through the /usr/bin links.
[ "$("$root/usr/bin/dosprobe")" = "$("$build/bin/dosprobe")" ] || fail "packaged dosprobe prints other lines"
export KV_CONFIG_DIR="$tmp/config"
cd "$tmp"
mkdir docs
printf 'Quarterly figures\n' >"docs/report one.txt"
head -c 70000 /dev/urandom >docs/data.bin
printf 'pass word\n' >pw
kv3=$root/usr/bin/kv3
"$build/bin/kv3" a -q -r -m des3 --password-file=pw built.kv3 docs >/dev/null || fail "the build's kv3 cannot encrypt"
"$kv3" a -q -r -m srotor --password-file=pw packaged.kv3 docs >/dev/null || fail "packaged kv3 cannot encrypt"
for a in built.kv3 packaged.kv3; do
  "$kv3" t -q "$a" >/dev/null || fail "packaged kv3 t $a"
  [ "$("$kv3" l "$a" | cut -f2 | sort | tr '\n' ' ')" = 'docs\data.bin docs\report one.txt ' ] || fail "listing of $a"
  rm -rf "out-$a"
  "$kv3" x -q --password-file=pw "$a" -o "out-$a" >/dev/null || fail "packaged kv3 x $a"
  diff -r docs "out-$a/docs" || fail "what $a gave back differs"
done
echo "package $deb: lintian without errors, files in place, the packaged kv3 encrypts, tests and decrypts"
