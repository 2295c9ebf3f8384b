// doqp on the Maros-Meszaros problems of the shared data folder: a table of
// status, iterations, objective against the published optimum, time, time
// per iteration, and the time per iteration relative to UMFPACK's numeric
// factorization plus two solves of the same Newton matrix, measured in the
// same run.
//
//   bench_qp_maros_meszaros [--data DIR] [--out FILE] [--filter SUBSTRING] [--gbench ...]
//
// DIR holds maros-meszaros/ (see data_folder.h).
//
// With --gbench the Google Benchmarks below (a few small problems, doqp
// against the UMFPACK iteration) run instead of the table.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <umfpack.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/data_folder.h"
#include "model/qp_form.h"
#include "io/qps_reader.h"
#include "qp/QoQuadraticProgram.h"
#include "qp/interior_point.h"
#include "support/qps_published.h"

using namespace QoMathLA;
using Clock = std::chrono::steady_clock;

namespace {

std::string dataDir;  // <data folder>/maros-meszaros, set by main

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// One problem held twice: form is the converter's output, used for the equality count and the
// objective, while Q, C, c and d hold the same data in the types doqp takes.
struct Problem {
    std::string name;
    qoio::QpForm form;
    SparseMatrix<double> Q, C;
    Vector<double> c, d;
};

SparseMatrix<double> sparseOf(const qoio::CsrMatrix& A)
{
    return SparseMatrix<double>::fromCompressedRows(A.rows, A.cols, A.rowStart.data(),
                                                    A.colIndex.data(), A.value.data());
}

Problem load(const std::string& file)
{
    Problem p;
    // Cuts the four characters of ".QPS", so "HS21.QPS" becomes "HS21". The name must have at
    // least four characters, which problemFiles ensures for the table.
    p.name = file.substr(0, file.size() - 4);
    p.form = qoio::toQpForm(qoio::readQpsFile(dataDir + "/" + file));
    p.Q = sparseOf(p.form.Q);
    p.C = sparseOf(p.form.C);
    p.c = Vector<double>(static_cast<int>(p.form.c.size()), p.form.c.data());
    p.d = Vector<double>(static_cast<int>(p.form.d.size()), p.form.d.data());
    return p;
}

// UMFPACK on the Newton matrix that doqp factorizes (scaled problem, the
// diagonal of the inequality rows as built): the symbolic analysis once,
// then the seconds of one numeric factorization and two solves (the median
// of several repetitions). singular tells whether UMFPACK finds the matrix
// singular (the time is then NaN).
double umfpackIteration(const Problem& p, bool& singular)
{
    singular = false;
    // scaleProblem changes the objects it is given, so it works on local ones and p stays as
    // loaded.
    SparseMatrix<double> Q(p.Q), C(p.C);
    Vector<double> c(p.c), d(p.d);
    double s;
    QoQuadraticProgram::scaleProblem(Q, c, C, d, 2000.0, s);
    const SparseMatrix<double> K = qp::buildNewtonMatrix(Q, C, C.transpose(), p.form.numEqualities);
    // compressed columns of K
    const int n = K.rows;
    const int* idx = K.getIndexData();
    // The index array holds four leading integers, then n row counts, then the column numbers,
    // which start at 1.
    const int* cols = idx + 4 + n;
    std::vector<int> Ap(n + 1, 0), Ai(K.nonzeros);
    std::vector<double> Ax(K.nonzeros);
    // Because column numbers start at 1, the count of zero-based column j lands in Ap[j + 1], and
    // the running sum turns Ap[j] into that column's start. Columns 1, 2, 2 with n = 2 give 0, 1,
    // 2 and then 0, 1, 3.
    for (int k = 0; k < K.nonzeros; ++k) ++Ap[cols[k]];
    for (int j = 0; j < n; ++j) Ap[j + 1] += Ap[j];
    std::vector<int> next(Ap.begin(), Ap.end() - 1);
    // Rows are visited in ascending order, so the row indices within each column come out sorted,
    // as UMFPACK requires. next[j] is the free slot of column j.
    for (int i = 0, k = 0; i < n; ++i)
        for (int e = 0; e < idx[4 + i]; ++e, ++k) {
            const int q = next[cols[k] - 1]++;
            Ai[q] = i;
            Ax[q] = K.getValueData()[k];
        }
    void* symbolic = nullptr;
    // A failed analysis also gives NaN, but singular stays false, so the table shows no note for
    // it.
    if (umfpack_di_symbolic(n, n, Ap.data(), Ai.data(), Ax.data(), &symbolic, nullptr, nullptr) != 0)
        return NAN;
    std::vector<double> b(n, 1.0), x(n);
    std::vector<double> times;
    double total = 0.0;
    // At least three runs, then more until 0.3 s are spent or 50 runs are done: at 0.2 s a run it
    // stops after 3, at 1 ms after 50.
    while (times.size() < 3 || (total < 0.3 && times.size() < 50)) {
        const auto t0 = Clock::now();
        void* numeric = nullptr;
        const int status = umfpack_di_numeric(Ap.data(), Ai.data(), Ax.data(), symbolic, &numeric,
                                              nullptr, nullptr);
        if (status == 0) {
            umfpack_di_solve(UMFPACK_A, Ap.data(), Ai.data(), Ax.data(), x.data(), b.data(), numeric,
                             nullptr, nullptr);
            umfpack_di_solve(UMFPACK_A, Ap.data(), Ai.data(), Ax.data(), x.data(), b.data(), numeric,
                             nullptr, nullptr);
        }
        // The clock is read before the factors are freed, so releasing them is not timed. Freeing
        // before the status test leaves only the symbolic object to release on failure.
        const double t = seconds(t0, Clock::now());
        umfpack_di_free_numeric(&numeric);
        if (status != 0) {
            singular = status == UMFPACK_WARNING_singular_matrix;
            umfpack_di_free_symbolic(&symbolic);
            return NAN;
        }
        times.push_back(t);
        total += t;
    }
    umfpack_di_free_symbolic(&symbolic);
    std::sort(times.begin(), times.end());
    // For an even number of runs this is the upper of the two middle values: of four times, the
    // third smallest.
    return times[times.size() / 2];
}

// One line of the table. Figures that could not be obtained stay NaN, which the tests in
// writeTable rely on.
struct Row {
    std::string name;
    int n = 0, m = 0, status = 0, iterations = 0;
    bool rejected = false;
    bool singular = false;  // UMFPACK finds the starting Newton matrix singular
    double objective = NAN, relError = NAN, time = NAN, perIteration = NAN, ratio = NAN;
};

Row runOne(const std::string& file, const std::map<std::string, qps_published::Published>& optima)
{
    Problem p = load(file);
    Row r;
    r.name = p.name;
    r.n = p.C.cols;
    r.m = p.C.rows;
    Vector<double> x, lambda;
    const auto t0 = Clock::now();
    try {
        QoQuadraticProgram::doqp(p.Q, p.c, p.C, p.d, x, lambda, p.form.numEqualities, 0,
                                 r.iterations, r.status);
    } catch (int) {
        r.rejected = true;  // no inequality row
        return r;
    }
    r.time = seconds(t0, Clock::now());
    // The time covers the whole doqp call, so any setup is spread over the iterations. The max
    // avoids a division by zero when no iteration was made.
    r.perIteration = r.time / std::max(1, r.iterations);
    std::vector<double> w(x.getData(), x.getData() + x.getSize());
    r.objective = qoio::evaluateObjective(p.form, w);
    const auto it = optima.find(qps_published::key(file));
    // The error is absolute when the optimum is below 1 in magnitude: 0.010001 against 0.01 counts
    // as 1e-6, not 1e-4. Without a published optimum it stays NaN.
    if (it != optima.end())
        r.relError = std::fabs(r.objective - it->second.opt) / std::max(1.0, std::fabs(it->second.opt));
    // A NaN from UMFPACK carries over into the ratio, which keeps the problem out of the median
    // but does not count against doqp.
    r.ratio = r.perIteration / umfpackIteration(p, r.singular);
    return r;
}

std::vector<std::string> problemFiles(const std::string& filter)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(dataDir.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string f = e->d_name;
            // The length test comes first because substr would throw on a start past the end of a
            // shorter name. An empty filter matches every name.
            if (f.size() > 4 && f.substr(f.size() - 4) == ".QPS" && f.find(filter) != std::string::npos)
                files.push_back(f);
        }
        closedir(dir);
    }
    // readdir promises no order; sorting keeps tables from different runs comparable. A folder
    // that cannot be opened gives an empty list.
    std::sort(files.begin(), files.end());
    return files;
}

// Solves the chosen problems one after another, writes a line for each and then the summary. The
// return value is 1 only if the output cannot be opened; unsolved problems do not change it.
int writeTable(const std::string& outName, const std::string& filter)
{
    const std::map<std::string, qps_published::Published> optima = qps_published::table(dataDir);
    std::FILE* out = outName.empty() ? stdout : std::fopen(outName.c_str(), "w");
    if (!out) {
        std::perror(outName.c_str());
        return 1;
    }
    std::fprintf(out, "%-10s %7s %7s %6s %5s %20s %9s %9s %10s %8s\n", "problem", "n", "m", "status",
                 "iter", "objective", "relerr", "time[s]", "s/iter", "/umfpack");
    int good = 0, total = 0;
    std::vector<double> ratios;
    std::vector<std::string> failures;
    for (const std::string& file : problemFiles(filter)) {
        const Row r = runOne(file, optima);
        ++total;
        // A rejected problem counts in the total and among the failures, but adds nothing to the
        // ratios.
        if (r.rejected) {
            std::fprintf(out, "%-10s %7d %7d %6s (no inequality row: doqp throws -1)\n",
                         r.name.c_str(), r.n, r.m, "-");
            failures.push_back(r.name);
            std::fflush(out);
            continue;
        }
        // the published optimum of HUESTIS is imprecise (about 6.5e-6)
        const double tolerance = r.name == "HUESTIS" ? 1e-5 : 1e-6;
        // A NaN error compares false, so a problem without a published optimum is marked as not
        // solved whatever its status.
        const bool ok = r.status < 1 && r.relError <= tolerance;
        good += ok;
        if (!ok) failures.push_back(r.name);
        // NaN must stay out of the list, since it has no place in the ordering that the sort below
        // needs.
        if (std::isfinite(r.ratio)) ratios.push_back(r.ratio);
        std::fprintf(out, "%-10s %7d %7d %6d %5d %20.12e %9.2e %9.3f %10.3e %8.2f%s%s\n", r.name.c_str(),
                     r.n, r.m, r.status, r.iterations, r.objective, r.relError, r.time,
                     r.perIteration, r.ratio, ok ? "" : "  *",
                     r.singular ? " (UMFPACK: starting Newton matrix singular)" : "");
        // Flushed line by line, so finished results can be read while a long problem is still
        // running.
        std::fflush(out);
    }
    std::sort(ratios.begin(), ratios.end());
    // Here an even count averages the middle pair: ratios 1, 2, 4, 10 give 3.
    const double median = ratios.empty() ? NAN
                          : ratios.size() % 2 ? ratios[ratios.size() / 2]
                                              : 0.5 * (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]);
    std::fprintf(out, "\nstatus < 1 and relative error <= 1e-6 (HUESTIS 1e-5): %d of %d\n", good, total);
    std::fprintf(out, "median time per iteration / UMFPACK numeric factorization + 2 solves: %.2f\n", median);
    std::fprintf(out, "not solved (*):");
    for (const std::string& f : failures) std::fprintf(out, " %s", f.c_str());
    std::fprintf(out, "\n");
    if (out != stdout) std::fclose(out);
    return 0;
}

// --- Google Benchmarks on a few small problems -----------------------------

void BM_doqp(benchmark::State& state, const char* file)
{
    // Reading and converting the file stay outside the timed loop.
    Problem p = load(file);
    int iterations = 0, status = 0;
    for (auto _ : state) {
        // Fresh vectors for each run, so no run starts from the previous solution; their
        // construction is part of the measured time.
        Vector<double> x, lambda;
        QoQuadraticProgram::doqp(p.Q, p.c, p.C, p.d, x, lambda, p.form.numEqualities, 0, iterations,
                                 status);
    }
    state.counters["iterations"] = iterations;
    state.counters["status"] = status;
}
// Registration happens before main, but the file is loaded only when the benchmark runs, after
// main has set dataDir.
BENCHMARK_CAPTURE(BM_doqp, HS21, "HS21.QPS")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_doqp, QAFIRO, "QAFIRO.QPS")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_doqp, DUAL1, "DUAL1.QPS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_doqp, QSCAGR7, "QSCAGR7.QPS")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench_data::takeDataArgument(argc, argv);
    dataDir = bench_data::marosMeszaros();
    std::string outName, filter;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--gbench")) {
            // Google Benchmark expects the program name in front, so it takes the place of
            // --gbench and only later arguments are passed on. With --gbench at index 3 of 5
            // arguments, rest is 2. Options before it have no effect on the benchmarks.
            argv[i] = argv[0];
            int rest = argc - i;
            benchmark::Initialize(&rest, argv + i);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            return 0;
        }
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) outName = argv[++i];
        else if (!std::strcmp(argv[i], "--filter") && i + 1 < argc) filter = argv[++i];
    }
    return writeTable(outName, filter);
}
