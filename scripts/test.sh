#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: C++ (ctest), page scripts (node and
# jsdom), the page in a real browser (Chromium), and the real program under a virtual display
# driven through WebKitWebDriver; then the C++ suite under sanitizers with the fuzz corpus
# replayed. Long runs only when asked for: QM_SOAK_COMMANDS (the command soak), FUZZ_SECONDS.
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

# The C++ suite again in the instrumented build (address and undefined-behaviour sanitizers),
# with each fuzz target replaying its committed corpus.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
(cd build-sanitize && ctest --output-on-failure --no-tests=error -j"$(nproc)") || status=1

# Fresh fuzzing only when asked for: FUZZ_SECONDS=60 scripts/test.sh
if [ -n "${FUZZ_SECONDS:-}" ]; then scripts/fuzz.sh || status=1; fi
exit $status
