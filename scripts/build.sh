#!/usr/bin/env bash
# Builds the compiler and compiles the example macro.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
./build/quollc examples/hello.s
