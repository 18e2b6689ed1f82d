#!/usr/bin/env bash
# Installs what the program needs, builds the program alone, and starts Quillmere.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --program
scripts/build.sh -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCHMARKS=OFF
exec build/quillmere "$@"
