#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the unit tests and
# the install/consumer check in a release build, the unit tests again under
# AddressSanitizer + UndefinedBehaviorSanitizer (with LeakSanitizer), and the
# concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=${QOMATH_TEST_JOBS:-$(nproc)}  # parallel build and test jobs
root=${QOMATH_TEST_BUILD_ROOT:-build-test}
ctest_args=(--output-on-failure -j"$jobs" --timeout 900)

echo "== release build and tests"
cmake -S . -B "$root/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/release" -j"$jobs"
ctest --test-dir "$root/release" "${ctest_args[@]}"

echo "== unit tests and the tool's hostile-input tables under AddressSanitizer and UndefinedBehaviorSanitizer"
# (the Python package is left out: an interpreter does not load the sanitizers' runtime)
cmake -S . -B "$root/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOMATH_SANITIZE=address,undefined \
      -DQOMATH_BUILD_PYTHON=OFF >/dev/null
cmake --build "$root/asan" -j"$jobs"
# The runs under mpirun are checked without LeakSanitizer: OpenMPI's start-up
# allocations, in plugins it unloads before the exit, read as leaks.
mpi_runs='Mpi|RankEnds'
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/asan" "${ctest_args[@]}" -LE slow -E "$mpi_runs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/asan" "${ctest_args[@]}" -LE slow -R "$mpi_runs"

echo "== concurrency tests under ThreadSanitizer"
cmake -S . -B "$root/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOMATH_SANITIZE=thread \
      -DQOMATH_BUILD_TOOLS=OFF -DQOMATH_BUILD_PYTHON=OFF >/dev/null
cmake --build "$root/tsan" -j"$jobs" --target test_concurrency
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$root/tsan" "${ctest_args[@]}" -L concurrency
