// Factorize + two solves of interior-point Newton matrices [Q C'; -C diag(g)]
// built from QP test problems (g spread over twelve orders of magnitude):
// the ten largest (by stored entries) whose Newton matrix in the solver's
// form is structurally nonsingular, and YAO,
// with the kernel's MA48 routines and, on the same matrices in the same run,
// with UMFPACK (umfpack_di_numeric + 2 umfpack_di_solve, symbolic reused) and
// KLU (klu_factor + 2 klu_solve, klu_analyze reused). All three use the pivot
// threshold 0.1 that the Gaussian solver sets; UMFPACK's iterative
// refinement is off, as the kernel's solve does none. The analysis of the
// kernel (with g = 1, as the solver analyses) is timed on its own, as the
// Gaussian solver's construction and initialize. scripts/ma48_ratios.py prints
// the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <klu.h>
#include <umfpack.h>

#include "bench/data_folder.h"
#include "containers/SparseMatrix.h"
#include "kernels/ma48.h"
#include "solvers/GaussianSolver.h"
#include "support/newton_kkt.h"

namespace {

const char* kProblems[] = {"HUESTIS", "CONT-050", "KSIP",    "STADAT2", "PRIMAL4", "AUG3DQP",
                           "QGROW22", "QSCFXM3",  "QSCTAP2",  "MOSARQP1", "YAO"};
constexpr double kThreshold = 0.1;

struct Case {
    newton_kkt::Kkt kkt;      // g spread: the values factorized
    newton_kkt::Kkt initial;  // g = 1: the values analysed, as in the QP solver
    std::vector<int> Ap, Ai;  // compressed columns, duplicates summed
    std::vector<double> Ax, b;
};

const Case& load(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<Case>> cache;
    auto& slot = cache[name];
    if (slot) return *slot;
    slot = std::make_unique<Case>();
    const qoio::QpForm form = newton_kkt::loadForm(bench_data::folder(), name);
    Case& c = *slot;
    c.kkt = newton_kkt::buildKkt(form, true);
    c.initial = newton_kkt::buildKkt(form, false);
    const int n = c.kkt.order;
    std::vector<std::map<int, double>> cols(n);
    for (int e = 0; e < c.kkt.ne(); ++e) cols[c.kkt.col[e] - 1][c.kkt.row[e] - 1] += c.kkt.val[e];
    c.Ap.push_back(0);
    for (const auto& col : cols) {
        for (const auto& e : col) {
            c.Ai.push_back(e.first);
            c.Ax.push_back(e.second);
        }
        c.Ap.push_back(static_cast<int>(c.Ai.size()));
    }
    c.b.resize(n);
    for (int i = 0; i < n; ++i) c.b[i] = 1.0 + (i % 7) * 0.25;
    return c;
}

struct Kernel {
    int n, ne, la;
    std::vector<double> a, w, cntl = std::vector<double>(5), rinfo = std::vector<double>(1);
    std::vector<int> irn, jcn, keep, iw, icntl = std::vector<int>(9), info = std::vector<int>(12);

    // The Gaussian solver's set-up and analysis.
    Kernel(const newton_kkt::Kkt& k, int method) : n(k.order), ne(k.ne())
    {
        int r = static_cast<int>((static_cast<long long>(n) * n) / ne + 1);
        r = std::min(100, std::max(3, r));
        la = r * ne;
        keep.assign(10 * n + 7, 0);
        iw.assign(9 * n, 0);
        w.assign(4 * n, 0.0);
        MA48ID(cntl.data(), icntl.data());
        cntl[0] = 0.7;
        cntl[1] = kThreshold;
        icntl[3] = 15;
        icntl[5] = 1;
        icntl[6] = method;
        const int job = 1;
        for (;;) {
            a.assign(la, 0.0);
            irn.assign(la, 0);
            jcn.assign(la, 0);
            std::copy(k.val.begin(), k.val.end(), a.begin());
            std::copy(k.row.begin(), k.row.end(), irn.begin());
            std::copy(k.col.begin(), k.col.end(), jcn.begin());
            MA48AD(&n, &n, &ne, &job, &la, a.data(), irn.data(), jcn.data(), keep.data(),
                   cntl.data(), icntl.data(), iw.data(), info.data(), rinfo.data());
            const int need = std::max(info[2], info[3]);
            if (info[0] != -3 && la / 2 >= need) break;
            la *= 4;
        }
    }
    int factorize(const std::vector<double>& val)
    {
        std::copy(val.begin(), val.end(), a.begin());
        const int job = 1, e1 = 0, e2 = 100000000;
        const double e3 = 7.0;
        MA48BD(&n, &n, &ne, &job, &la, a.data(), irn.data(), jcn.data(), keep.data(),
               cntl.data(), icntl.data(), w.data(), iw.data(), info.data(), rinfo.data(), &e1,
               &e2, &e3);
        return info[0];
    }
    void solve(const std::vector<double>& b, std::vector<double>& x)
    {
        double error[3];
        const int job = 1, trans = 0;
        MA48CD(&n, &n, &trans, &job, &la, a.data(), irn.data(), keep.data(), cntl.data(),
               icntl.data(), b.data(), x.data(), error, w.data(), iw.data(), info.data());
    }
};

void BM_Ma48(benchmark::State& state, std::string name, int method)
{
    const Case& c = load(name);
    Kernel k(c.initial, method);
    if (k.info[0] < 0) {
        state.SkipWithError("analysis failed");
        return;
    }
    std::vector<double> x(c.kkt.order);
    for (auto _ : state) {
        if (k.factorize(c.kkt.val) < 0) {
            state.SkipWithError("factorization failed");
            return;
        }
        k.solve(c.b, x);
        k.solve(x, x);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["method"] = k.keep[1];
    Kernel trial(c.initial, method);
    state.counters["trial_ll"] = trial.info[9];
    state.counters["trial_mf"] = trial.info[10];
    state.counters["ne"] = k.ne;
}

// What a caller pays for the analysis: GaussianSolver construction (its
// factor arrays are allocated, not filled) and initialize.
void BM_Ma48Analyse(benchmark::State& state, std::string name)
{
    const Case& c = load(name);
    const newton_kkt::Kkt& k = c.initial;
    std::vector<int> row(k.row), col(k.col);
    for (int& i : row) --i;
    for (int& j : col) --j;
    const auto A = QoMathLA::SparseMatrix<double>::fromTriplets(k.order, k.order, k.ne(), row.data(),
                                                                col.data(), k.val.data());
    for (auto _ : state) {
        QoMathLA::GaussianSolver solver(A);
        solver.initialize();
        benchmark::DoNotOptimize(solver.keep.getData());
    }
}

void BM_Umfpack(benchmark::State& state, std::string name)
{
    const Case& c = load(name);
    const int n = c.kkt.order;
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    umfpack_di_defaults(control);
    control[UMFPACK_IRSTEP] = 0;
    control[UMFPACK_PIVOT_TOLERANCE] = kThreshold;
    control[UMFPACK_SYM_PIVOT_TOLERANCE] = kThreshold;
    void* symbolic = nullptr;
    umfpack_di_symbolic(n, n, c.Ap.data(), c.Ai.data(), c.Ax.data(), &symbolic, control, info);
    std::vector<double> x(n), y(n);
    for (auto _ : state) {
        void* numeric = nullptr;
        umfpack_di_numeric(c.Ap.data(), c.Ai.data(), c.Ax.data(), symbolic, &numeric, control,
                           info);
        umfpack_di_solve(UMFPACK_A, c.Ap.data(), c.Ai.data(), c.Ax.data(), x.data(), c.b.data(),
                         numeric, control, info);
        umfpack_di_solve(UMFPACK_A, c.Ap.data(), c.Ai.data(), c.Ax.data(), y.data(), x.data(),
                         numeric, control, info);
        umfpack_di_free_numeric(&numeric);
        benchmark::DoNotOptimize(y.data());
    }
    umfpack_di_free_symbolic(&symbolic);
}

void BM_Klu(benchmark::State& state, std::string name)
{
    const Case& c = load(name);
    const int n = c.kkt.order;
    klu_common common;
    klu_defaults(&common);
    common.tol = kThreshold;
    std::vector<int> Ap(c.Ap), Ai(c.Ai);
    std::vector<double> Ax(c.Ax), x(n);
    klu_symbolic* symbolic = klu_analyze(n, Ap.data(), Ai.data(), &common);
    for (auto _ : state) {
        klu_numeric* numeric = klu_factor(Ap.data(), Ai.data(), Ax.data(), symbolic, &common);
        x = c.b;
        klu_solve(symbolic, numeric, n, 1, x.data(), &common);
        klu_solve(symbolic, numeric, n, 1, x.data(), &common);
        klu_free_numeric(&numeric, &common);
        benchmark::DoNotOptimize(x.data());
    }
    klu_free_symbolic(&symbolic, &common);
}

const bool registered = [] {
    for (const char* p : kProblems) {
        const std::string name(p);
        benchmark::RegisterBenchmark(("Newton/" + name + "/ma48").c_str(), BM_Ma48, name, 0)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Newton/" + name + "/ma48_leftlooking").c_str(), BM_Ma48,
                                     name, 1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Newton/" + name + "/ma48_multifrontal").c_str(), BM_Ma48,
                                     name, 2)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Newton/" + name + "/umfpack").c_str(), BM_Umfpack, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Newton/" + name + "/klu").c_str(), BM_Klu, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Newton/" + name + "/ma48_analyse").c_str(), BM_Ma48Analyse,
                                     name)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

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
