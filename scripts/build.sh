#!/usr/bin/env bash
# Builds the compiler, the editors' files and (where npm is) the VS Code extension, and compiles the example macro.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-npm-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
./build/quollc examples/hello.s
