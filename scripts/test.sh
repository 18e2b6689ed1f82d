#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: C++ (ctest), page scripts (node and
# jsdom), the page in a real browser (Chromium), and the real program under a virtual display
# driven through WebKitWebDriver. Screenshots land in build/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

status=0
(cd build && ctest --output-on-failure --no-tests=error -j"$(nproc)") || status=1
node --test tests/js/*.test.js || status=1
node --test tests/browser/*.test.js || status=1
node --test tests/desktop/*.test.js || status=1
exit $status
