#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: C++ (ctest), page scripts (node and
# jsdom), the page in a real browser (Chromium), and the real program under a virtual display
# driven through WebKitWebDriver; then the C++ suite under sanitizers and a bounded fuzz run.
# Screenshots land in build/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

status=0
(cd build && ctest --output-on-failure --no-tests=error -j"$(nproc)") || status=1
node --test tests/js/*.test.js || status=1
node --test tests/browser/*.test.js || status=1
node --test tests/desktop/*.test.js || status=1

# The C++ suite again under the address and undefined-behaviour sanitizers.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
(cd build-sanitize && ctest --output-on-failure --no-tests=error -j"$(nproc)") || status=1

# Every outside input fuzzed for a bounded time.
FUZZ_SECONDS=${FUZZ_SECONDS:-30} scripts/fuzz.sh || status=1
exit $status
