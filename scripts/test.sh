#!/usr/bin/env bash
# Builds the compiler and its tests with AddressSanitizer and UBSan and runs every test; also builds the
# optimised compiler and the benchmarks, so that warnings only the optimiser sees fail here too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DQUOLLC_TESTS=ON -DQUOLLC_SANITIZE=ON >/dev/null
cmake --build build-test -j "$(nproc)"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUOLLC_BENCH=ON -DQUOLLC_WERROR=ON >/dev/null
cmake --build build-release -j "$(nproc)"
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
# A bounded fuzzing run of every target (longer runs: scripts/fuzz.sh SECONDS JOBS).
scripts/fuzz.sh 45
