#!/usr/bin/env bash
# Installs what is missing, builds the library and runs the command-line
# tool on its built-in example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${QOMATH_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQOMATH_BUILD_TESTS=OFF >/dev/null
targets=(qomath)
# the Python package too, when the configuration found Python and pybind11
[ -f "$build/python/Makefile" ] && targets+=(qomath_python)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
"$build/tools/qomath" demo
