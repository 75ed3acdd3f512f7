#!/bin/sh
# Builds and runs the window desktop's benchmark against a built program.
# usage: bench/qt/run.sh [BUILD_DIR] [FILES]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
files=${2:-5000}
program=$(cd "$build" && pwd)/tandrel
out="$build/tandrel_qt_bench"
c++ -std=c++20 -O2 -Wall -Wextra -Werror -DTANDREL_BINARY="\"$program\"" "$here/qt_copy_bench.cpp" -o "$out"
"$out" "$files"
