#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: C++ (ctest), page scripts (node and
# jsdom), the page in a real browser (Chromium), and the real program under a virtual display
# driven through WebKitWebDriver; then the C++ suite under sanitizers with the fuzz corpus
# replayed. Long runs only when asked for: QM_SOAK_COMMANDS (the command soak), FUZZ_SECONDS.
# Screenshots land in build/screenshots. Each step's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
timings=()
# Runs one step, keeps its time, and remembers a failure without stopping the others.
step() {
  local name=$1 start=$SECONDS
  shift
  "$@" || { status=1; echo "FAILED: $name"; }
  timings+=("$(printf '%-22s %4d s' "$name" $((SECONDS - start)))")
}

step "install" scripts/install-deps.sh
step "build" scripts/build.sh -DQM_BUILD_TESTS=ON -DQM_BUILD_BENCHMARKS=ON
[ $status -eq 0 ] || exit 1  # nothing to test
step "C++ tests" bash -c 'cd build && ctest --output-on-failure --no-tests=error -j"$(nproc)"'
# The page modules run inside jsdom windows through vm.SourceTextModule.
step "page scripts" node --experimental-vm-modules --disable-warning=ExperimentalWarning --test tests/js/*.test.js
step "browser" node --test tests/browser/*.test.js
step "desktop" node --test tests/desktop/*.test.js
# The C++ suite again in the instrumented build (address and undefined-behaviour sanitizers),
# with each fuzz target replaying its committed corpus.
step "instrumented build" bash -c 'cmake --preset sanitize >/dev/null && cmake --build --preset sanitize -j"$(nproc)"'
step "instrumented tests" bash -c 'cd build-sanitize && ctest --output-on-failure --no-tests=error -j"$(nproc)"'
# Fresh fuzzing only when asked for: FUZZ_SECONDS=60 scripts/test.sh
if [ -n "${FUZZ_SECONDS:-}" ]; then step "fuzzing" scripts/fuzz.sh; fi

printf '%s\n' "timings:" "${timings[@]}" "total                  $SECONDS s"
exit $status
