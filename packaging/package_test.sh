#!/usr/bin/env bash
# Makes the Debian package from a built tree, lists it, unpacks it into a folder of its own
# and runs the unpacked program there, so what a user installs is what is tried:
#     package_test.sh CPACK BUILD_DIR VERSION MODULE_DIR
# MODULE_DIR is where the window module installs under /usr, or - when the build has none.
# Exit status 77 (skipped) when a tool it needs is missing.
set -euo pipefail

cpack=$1 build=$2 version=$3 moduleDir=$4

for tool in "$cpack" dpkg-deb readelf lintian; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack -G DEB did not make the package"; exit 1; }
deb=$(find "$work/out" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: cpack made no .deb"; exit 1; }
echo "package: $(basename "$deb")"

# What the package holds.
dpkg-deb -c "$deb" | awk '{ print $NF }' >"$work/contents"
for path in ./usr/bin/tandrel ./usr/share/man/man1/tandrel.1.gz ./usr/share/doc/tandrel/copyright \
            ./usr/share/doc/tandrel/changelog.gz; do
    grep -qxF "$path" "$work/contents" || fail "expected $path in the package, got:"$'\n'"$(cat "$work/contents")"
done
# The window module, the launcher that starts it, its icon and the catalogue's entry.
appId=$(sed -n 's#^\./usr/share/applications/\(.*\)\.desktop$#\1#p' "$work/contents")
hasModule=0
if [ "$moduleDir" != - ]; then
    hasModule=1
    grep -qxF "./usr/$moduleDir/tandrel-desktop-qt.so" "$work/contents" ||
        fail "expected the window module at /usr/$moduleDir/tandrel-desktop-qt.so, got:"$'\n'"$(cat "$work/contents")"
    [ -n "$appId" ] || fail "expected a launcher in /usr/share/applications, got none"
    grep -qxF "./usr/share/metainfo/$appId.metainfo.xml" "$work/contents" || fail "expected the metainfo of $appId, got none"
    grep -q '^\./usr/share/icons/hicolor/[0-9]*x[0-9]*/apps/tandrel\.png$' "$work/contents" ||
        fail "expected the icon in the hicolor theme, got none"
else
    [ -z "$appId" ] || fail "expected no launcher without a window to start, got $appId.desktop"
fi

# Its control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tandrel ] || fail "expected Package tandrel, got '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "expected Version $version, got '$(field Version)'"
[ "$(field Section)" = utils ] || fail "expected Section utils, got '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "expected a Maintainer, got none"
[ -n "$(field Description)" ] || fail "expected a Description, got none"
field Depends | grep -q 'libc6' || fail "expected Depends computed from the libraries (libc6), got '$(field Depends)'"
field Recommends | grep -q 'udisks2' || fail "expected udisks2 recommended for removable drives, got '$(field Recommends)'"
if [ "$hasModule" = 1 ]; then
    field Depends | grep -q 'libqt6widgets6' || fail "expected the window module's Qt in Depends, got '$(field Depends)'"
fi

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "expected lintian to find no error, got:"$'\n'"$(cat "$work/lintian.log")"

# The unpacked program, far from the build tree.
root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/tandrel
if readelf -d "$program" | grep -E 'NEEDED.*(Qt|asound)'; then
    fail "expected the program itself to need neither Qt nor ALSA, got the libraries above"
fi

# Every drive the runs use, Z: included, is a folder of this test.
mkdir -p "$work/home" "$work/a" "$work/b" "$work/c" "$work/z"
printf 'read me' >"$work/a/README.TXT"
# A clean environment, but the sanitizers' settings of a sanitized build.
mapfile -t sanitizerSettings < <(env | grep -E '^(ASAN|UBSAN|LSAN)_OPTIONS=' || true)
run() {
    env -i HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
        XDG_RUNTIME_DIR="$work" PATH=/usr/bin:/bin "${sanitizerSettings[@]}" "$@" \
        --drive A="$work/a" --drive B="$work/b" --drive C="$work/c" --drive Z="$work/z"
}

status=0
"$program" --help >"$work/help" 2>&1 || status=$?
[ "$status" = 0 ] || fail "expected --help to exit 0, got $status"
for option in --drive --headless --script --screenshot --help --version; do
    grep -q -- "$option" "$work/help" || fail "expected --help to name $option, got:"$'\n'"$(cat "$work/help")"
done

status=0
"$program" --version >"$work/version" 2>&1 || status=$?
[ "$status" = 0 ] || fail "expected --version to exit 0, got $status"
[ "$(cat "$work/version")" = "tandrel $version" ] || fail "expected 'tandrel $version', got '$(cat "$work/version")'"

printf 'click 1027\nclick 1\n' >"$work/read.txt"
status=0
run "$program" --headless --script "$work/read.txt" >"$work/transcript" 2>"$work/errors" || status=$?
[ "$status" = 0 ] || fail "expected the headless read to exit 0, got $status: $(cat "$work/errors")"
grep -qxF 'list 102:1024 add "Reading ... a:\\README.TXT"' "$work/transcript" ||
    fail "expected the read of README.TXT in the transcript, got:"$'\n'"$(cat "$work/transcript")"
[ "$(cat "$work/c/CopyTemp/README.TXT" 2>/dev/null)" = "read me" ] || fail "expected README.TXT read into C:\\CopyTemp"

if [ "$hasModule" = 1 ]; then
    status=0
    run QT_QPA_PLATFORM=offscreen "$program" --screenshot "$work/window.png" >"$work/shot.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "expected the unpacked program to load its window module and take a screenshot, got $status: $(cat "$work/shot.log")"
    [ "$(head -c 8 "$work/window.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "expected a PNG from --screenshot, got none"
else
    echo "SKIP (part): this build has no window module, so the screenshot is not tried"
fi

# What the launcher and the catalogue name is there.
if [ -n "$appId" ]; then
    desktopFile=$root/usr/share/applications/$appId.desktop
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktopFile")
    [ -x "$root/usr/bin/$exec" ] || fail "expected the launcher's Exec=$exec in /usr/bin, got none"
    icon=$(sed -n 's/^Icon=//p' "$desktopFile")
    compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.png" >/dev/null || fail "expected the launcher's icon $icon in the theme"
    grep -qF "<launchable type=\"desktop-id\">$appId.desktop</launchable>" "$root/usr/share/metainfo/$appId.metainfo.xml" ||
        fail "expected the metainfo to name the launcher $appId.desktop"
fi

# Installed and purged with dpkg in a root of this test's own: nothing may stay behind.
# The maintainer scripts run here, not in that root, so their ldconfig is a stand-in that
# leaves the machine's library cache alone.
if [ "$(id -u)" = 0 ]; then
    dpkgRoot=$work/dpkg-root
    mkdir -p "$dpkgRoot/var/lib/dpkg/info" "$dpkgRoot/var/lib/dpkg/updates" "$work/stand-ins"
    : >"$dpkgRoot/var/lib/dpkg/status"
    printf '#!/bin/sh\nexit 0\n' >"$work/stand-ins/ldconfig"
    chmod +x "$work/stand-ins/ldconfig"
    inRoot() { PATH="$work/stand-ins:$PATH" dpkg --root="$dpkgRoot" --log=/dev/null --force-script-chrootless "$@"; }
    inRoot --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 || fail "expected dpkg -i to install the package, got:"$'\n'"$(cat "$work/dpkg.log")"
    [ -x "$dpkgRoot/usr/bin/tandrel" ] || fail "expected dpkg -i to install /usr/bin/tandrel"
    inRoot -P tandrel >"$work/dpkg.log" 2>&1 || fail "expected dpkg -P to remove the package, got:"$'\n'"$(cat "$work/dpkg.log")"
    left=$(find "$dpkgRoot" -mindepth 1 -not -path "$dpkgRoot/var" -not -path "$dpkgRoot/var/lib" \
                -not -path "$dpkgRoot/var/lib/dpkg" -not -path "$dpkgRoot/var/lib/dpkg/*")
    [ -z "$left" ] || fail "expected nothing left after dpkg -P, got:"$'\n'"$left"
else
    echo "SKIP (part): dpkg -i into a private root needs root, so installing and removing is not tried"
fi

[ "$failures" = 0 ] || exit 1
echo "the package installs a program that runs from where it was unpacked"
