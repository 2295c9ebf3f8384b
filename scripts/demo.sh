#!/usr/bin/env bash
# Installs what is missing, builds the library and runs the command-line
# tool on its built-in example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${QOMATH_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQOMATH_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target qomath
"$build/tools/qomath" demo
