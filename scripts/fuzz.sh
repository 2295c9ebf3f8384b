#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on the whole library) and runs each of them for
# the given number of seconds, all at once, from a seed corpus made of the
# example files (and the shared QPS problems when present).
#
#   scripts/fuzz.sh [seconds per target, default 300] [target ...]
#
# The corpora grow in $QOMATH_FUZZ_DIR/corpus/<target>; a crashing input is
# written to $QOMATH_FUZZ_DIR/crashes/<target>/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(qps_reader_fuzz csv_reader_fuzz matrix_market_fuzz small_problem_fuzz)
work=${QOMATH_FUZZ_DIR:-build-fuzz}
jobs=${QOMATH_FUZZ_BUILD_JOBS:-4}
data=${QOMATH_SHARED_DATA_DIR:-../shared/data}

CC=clang CXX=clang++ cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOMATH_BUILD_FUZZ=ON \
    -DQOMATH_BUILD_TESTS=OFF -DQOMATH_BUILD_TOOLS=OFF >/dev/null
cmake --build "$work/build" -j"$jobs" --target "${targets[@]}"

seed() {  # target -> files of its seed corpus
    set +e
    case $1 in
    qps_reader_fuzz)
        ls examples/*.qps examples/*.mps 2>/dev/null
        find tests/data/maros-meszaros -name '*.QPS' -size -64k
        # The smaller shared problems; the large ones only slow the fuzzer down.
        [ -d "$data/maros-meszaros" ] && find "$data/maros-meszaros" -type f -size -64k | head -40
        ;;
    csv_reader_fuzz) ls examples/*.csv ;;
    matrix_market_fuzz) ls examples/*.mtx ;;
    small_problem_fuzz) ls fuzz/seeds/small_problem/* 2>/dev/null ;;
    esac
    ls "fuzz/regressions/$1"/* 2>/dev/null
    return 0
}

pids=()
for t in "${targets[@]}"; do
    mkdir -p "$work/corpus/$t" "$work/crashes/$t" "$work/seed/$t"
    seed "$t" | while read -r f; do
        case $f in
        *.gz) gzip -dc "$f" >"$work/seed/$t/$(basename "$f" .gz)" ;;
        *) cp "$f" "$work/seed/$t/" ;;
        esac
    done
    "$work/build/fuzz/$t" "$work/corpus/$t" "$work/seed/$t" -max_total_time="$seconds" -max_len=65536 \
        -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/crashes/$t/" \
        >"$work/$t.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if ! wait "${pids[$i]}"; then
        status=1
        echo "$t: FAILED, see $work/$t.log and $work/crashes/$t/"
    fi
    runs=$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$' || echo '?')
    corpus=$(find "$work/corpus/$t" -type f | wc -l)
    echo "$t: ${seconds}s, $runs executions, corpus $corpus inputs"
done
exit $status
