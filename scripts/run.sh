#!/usr/bin/env bash
# Builds Tandrel and starts it; arguments go to the program (for example --headless).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec build/tandrel "$@"
