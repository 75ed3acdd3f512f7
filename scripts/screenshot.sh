#!/usr/bin/env bash
# Makes the README's picture of the window again (docs/window.png): the program reads a small
# source disk, then renders its own main window with --screenshot, with no display needed.
#     scripts/screenshot.sh [BUILD_DIR [OUTPUT.png]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
output=${2:-docs/window.png}
if [ ! -x "$build/tandrel" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-screenshot.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b" "$work/c" "$work/z" "$work/home"
printf 'Tandrel sample disk\r\n' >"$work/a/README.TXT"
head -c 48000 /dev/zero >"$work/a/SETUP.EXE"
head -c 12000 /dev/zero >"$work/a/DISK1.CAB"
head -c 900 /dev/zero >"$work/a/SETUP.INF"
cat >"$work/script.txt" <<'END'
click 1044
click 1027
END

env -i HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
    XDG_RUNTIME_DIR="$work" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
    "$build/tandrel" --drive A="$work/a" --drive B="$work/b" --drive C="$work/c" --drive Z="$work/z" \
    --script "$work/script.txt" --screenshot "$(realpath -m "$output")"
echo "wrote $output"
