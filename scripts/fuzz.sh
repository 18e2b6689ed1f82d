#!/usr/bin/env bash
# Builds the libFuzzer targets in the instrumented build (build-sanitize: clang, address and
# undefined-behaviour sanitizers) and runs each for FUZZ_SECONDS (default 30) to find new
# inputs. New inputs go to build-sanitize/corpus, crash inputs to build-sanitize/artifacts; the
# committed seeds in tests/fuzz/corpus are only read (the test command replays them).
# A longer run: FUZZ_SECONDS=3600 scripts/fuzz.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_SECONDS:-30}
BUILD=build-sanitize
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(fuzz_web_message fuzz_word_list fuzz_progress fuzz_archive)

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)" --target "${TARGETS[@]}"

status=0
summary=()
for target in "${TARGETS[@]}"; do
  corpus="$BUILD/corpus/$target"
  artifacts="$BUILD/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  log="$BUILD/$target.log"
  echo "== $target: $SECONDS_EACH s"
  if ! "$BUILD/tests/fuzz/$target" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
      -artifact_prefix="$artifacts" -rss_limit_mb=2048 "$corpus" "tests/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    echo "FAILED: $target (see $log and $artifacts)"
    tail -n 40 "$log"
    status=1
  fi
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -o 'cov: [0-9]*' | grep -o '[0-9]*$' || echo "?")
  summary+=("$target: $execs executions, coverage $cov edges")
done
printf '%s\n' "${summary[@]}"
exit $status
