// Reading speed of the QPS reader on the larger shared problems, parsing from
// memory so that the disk is not measured.
#include "bench/data_folder.h"
#include "io/qps_reader.h"
#include "io/text_input.h"

#include <benchmark/benchmark.h>

#include <string>

static void readProblem(benchmark::State& state, const char* file)
{
    const std::string text = qoio::readPath(bench_data::marosMeszaros() + "/" + file);
    for (auto _ : state) {
        qoio::QpModel m = qoio::parseQps(text, file);
        benchmark::DoNotOptimize(m.A.value.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK_CAPTURE(readProblem, QSHIP12S, "QSHIP12S.QPS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readProblem, CONT_050, "CONT-050.QPS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readProblem, QFORPLAN_fixed_fallback, "QFORPLAN.QPS")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench_data::takeDataArgument(argc, argv);
    bench_data::marosMeszaros();  // ends the run, saying so, when the set is missing
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
