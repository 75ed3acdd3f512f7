#!/usr/bin/env bash
# Builds Tandrel and runs every test twice: as built with g++, and built with clang++ under
# AddressSanitizer and UndefinedBehaviorSanitizer (a warning of either compiler fails the build);
# then each fuzz target for a few seconds as a smoke test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DTANDREL_WERROR=ON >/dev/null
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DTANDREL_WERROR=ON \
    -DTANDREL_SANITIZE=ON >/dev/null
cmake --build build-sanitize
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")

if command -v clang++ >/dev/null 2>&1; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build build-fuzz --target fuzz_script fuzz_drive_options fuzz_dos_path
    for target in script drive_options dos_path; do
        # The fuzzer adds to the corpus it is given: a copy of the seeds, never the tree's.
        corpus=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-fuzz-XXXXXX")
        cp fuzz/seeds/"$target"/* "$corpus"/
        if ! build-fuzz/fuzz/fuzz_"$target" -max_total_time=5 -artifact_prefix="$corpus/" "$corpus" 2>"$corpus/log"; then
            tail -n 40 "$corpus/log"
            echo "fuzz_$target found a fault; the input is kept in $corpus" >&2
            exit 1
        fi
        rm -rf "$corpus"
    done
fi
