// Reading speed of the QPS reader on the larger shared problems, parsing from
// memory so that the disk is not measured.
#include "io/qps_reader.h"
#include "io/text_input.h"

#include <benchmark/benchmark.h>

#include <string>

static void readProblem(benchmark::State& state, const char* file)
{
    const std::string text = qoio::readPath(std::string(QOMATH_SHARED_DATA) + "/maros-meszaros/" + file);
    for (auto _ : state) {
        qoio::QpModel m = qoio::parseQps(text, file);
        benchmark::DoNotOptimize(m.A.value.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK_CAPTURE(readProblem, QSHIP12S, "QSHIP12S.QPS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readProblem, CONT_050, "CONT-050.QPS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readProblem, QFORPLAN_fixed_fallback, "QFORPLAN.QPS")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
