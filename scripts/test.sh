#!/usr/bin/env bash
# Builds the compiler and its tests with AddressSanitizer and UBSan and runs every test; also builds the
# optimised compiler and the benchmarks, so that warnings only the optimiser sees fail here too, and ends with a
# short fuzzing run. Each stage prints one line (the tests also ctest's closing summary, the npm packages the line
# saying that the VS Code extension is skipped, where npm or a recent Node.js is missing); a stage that fails
# prints its whole output and ends the script with its exit status.
# JOBS sets how many jobs build and test at once (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
export JOBS=${JOBS:-$(nproc)}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
output="$logs/stage.log"

# Runs one stage with its output set aside: a line with its name and time when it succeeds; when it fails, its
# whole output, and the script ends with its exit status.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" > "$output" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$name: failed after $((SECONDS - start)) s with exit status $status; its output:"
    cat "$output"
    exit "$status"
  fi
  echo "$name: ok ($((SECONDS - start)) s)"
}

# Configures a build tree (its directory, then the options) and builds everything in it.
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j "$JOBS"
}

stage "dependencies" scripts/install-deps.sh
stage "npm packages" scripts/install-npm-deps.sh
grep -h 'skipped' "$output" || true
stage "test build" build build-test -DCMAKE_BUILD_TYPE=Debug -DQUOLLC_TESTS=ON -DQUOLLC_SANITIZE=ON
stage "release build" build build-release -DCMAKE_BUILD_TYPE=Release -DQUOLLC_BENCH=ON -DQUOLLC_WERROR=ON
stage "tests" ctest --test-dir build-test --output-on-failure -j "$JOBS"
grep -E '^[0-9]+% tests passed' "$output"
# A bounded fuzzing run of every target (longer runs: scripts/fuzz.sh SECONDS JOBS).
stage "fuzzing" scripts/fuzz.sh 45
