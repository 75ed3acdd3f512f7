#!/usr/bin/env bash
# The desktop's own validators on the launcher, the AppStream metadata and the manual page:
#     validate_test.sh FILE.desktop FILE.metainfo.xml PAGE.1
# Exit status 77 (skipped) when a validator is missing.
set -euo pipefail

desktop=$1 metainfo=$2 page=$3
for tool in desktop-file-validate appstreamcli man; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done
failures=0

output=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$output" ] ||
    { echo "FAIL: expected desktop-file-validate to accept $desktop silently, got:"; echo "$output"; failures=$((failures + 1)); }
output=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
    { echo "FAIL: expected appstreamcli to accept $metainfo, got:"; echo "$output"; failures=$((failures + 1)); }
# As lintian reads a manual page: any warning of the formatter is a fault of the page.
output=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) && [ -z "$output" ] ||
    { echo "FAIL: expected the manual page to format without warnings, got:"; echo "$output"; failures=$((failures + 1)); }

[ "$failures" = 0 ] || exit 1
echo "the launcher, the metainfo and the manual page pass their validators"
