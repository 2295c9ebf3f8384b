#!/usr/bin/env bash
# Runs every unit-test executable under valgrind memcheck (a build without
# sanitizers, with debug information): any memory error or definitely or
# indirectly lost block fails the run. Left out: the long-run memory tests
# (10^5 solves take too long under valgrind; they measure memory
# themselves) and the allocation-counting tests (valgrind replaces the
# operator new that they count with).
#
#   scripts/valgrind.sh [parallel runs, default 4]
#
# Logs go to $QOMATH_VALGRIND_DIR/logs/<executable>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${1:-4}
work=${QOMATH_VALGRIND_DIR:-build-valgrind}

cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOMATH_BUILD_TOOLS=OFF >/dev/null
cmake --build "$work/build" -j"$jobs"
mkdir -p "$work/logs"
cp scripts/valgrind.supp "$work/"

run_one() {  # executable -> 0 when memcheck is clean
    local exe=$1 work=$2 name
    name=$(basename "$exe")
    if valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
        --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
        --track-origins=yes --suppressions="$work/valgrind.supp" --log-file="$work/logs/$name.log" "$exe" >"$work/logs/$name.out" 2>&1; then
        echo "$name: clean ($(grep -m1 'ERROR SUMMARY' "$work/logs/$name.log" | sed 's/^==[0-9]*== //'))"
    else
        echo "$name: FAILED, see $work/logs/$name.log"
        return 1
    fi
}
export -f run_one

# Tests that read files relative to the build tree run from there, as under ctest.
cd "$work/build/tests"
ls test_* | grep -v -e '^test_memory$' -e '^test_allocations$' -e '\.cmake$' \
    | xargs -P "$jobs" -I{} bash -c 'run_one "$PWD/{}" "$0"' "$(cd ../.. && pwd)"
