// The Newton systems of the QP core on the Maros-Meszaros problems of the
// shared data folder: the quasi-definite LDL' of NewtonSolver (factorize
// with new g and two refined solves, as one interior-point iteration does)
// against CHOLMOD's LDL' of the same matrix in the same order
// (cholmod_analyze_p once with that order, then cholmod_factorize and two
// cholmod_solve per iteration), and doqp's time per iteration against the
// same CHOLMOD figure, all measured in this run. The "kernel" column is the
// factorization alone: QuasiDefiniteSolver::factorize and two
// QuasiDefiniteSolver::solve on the same matrix and order, no refinement.
//
//   bench_qp_newton_ldlt [--out FILE] [--filter SUBSTRING] [--no-doqp]
#include <cholmod.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/data_folder.h"
#include "bench/timing.h"
#include "model/qp_form.h"
#include "io/qps_reader.h"
#include "qp/QoQuadraticProgram.h"
#include "support/qp_problem_solve.h"
#include "qp/newton_solver.h"
#include "solvers/QuasiDefiniteSolver.h"

using namespace QoMathLA;
using Clock = qobench::Clock;
using qobench::seconds;

namespace {

std::string dataDir;
bool runDoqp = true;

// Median of repeated runs of f (at least 3, up to 0.3 s or 50 runs).
template <class F>
double median(F f)
{
    return qobench::medianTime(f, 3, 0.3, 50);
}

struct Row {
    std::string name;
    int order = 0, iterations = 0, status = 0;
    long long ours = 0, theirs = 0;  // factor entries
    double oursTime = NAN, kernelTime = NAN, cholmodTime = NAN, doqpPerIteration = NAN;
    bool sameOrder = true;
    bool rejected = false, cholmodFailed = false;
};

Row runOne(const std::string& file)
{
    Row r;
    r.name = file.substr(0, file.size() - 4);
    const qoio::QpForm form = qoio::toQpForm(qoio::readQpsFile(dataDir + "/" + file));
    SparseMatrix<double> Q = sparseOfCsr(form.Q), C = sparseOfCsr(form.C);
    Vector<double> c(static_cast<int>(form.c.size()), form.c.data());
    Vector<double> d(static_cast<int>(form.d.size()), form.d.data());
    const int meq = form.numEqualities, n = C.cols, m = C.rows;
    if (meq >= m) {
        r.rejected = true;
        return r;
    }
    if (runDoqp) {
        Vector<double> x, lambda;
        const auto t0 = Clock::now();
        QoQuadraticProgram::doqp(Q, c, C, d, x, lambda, meq, 0, r.iterations, r.status);
        r.doqpPerIteration = seconds(t0, Clock::now()) / std::max(1, r.iterations);
    }
    double s;
    QoQuadraticProgram::scaleProblem(Q, c, C, d, 2000.0, s);
    const SparseMatrix<double> Ct = C.transpose();
    qp::NewtonSolver solver(Q, C, Ct, meq);
    solver.analyse();
    // g spread over twelve orders of magnitude, as late iterations have it.
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(-8.0, 4.0);
    Vector<double> g(m - meq);
    for (int i = 0; i < m - meq; ++i) g[i] = std::pow(10.0, u(gen));
    // The right-hand side made once, outside the timed part (as CHOLMOD's).
    Vector<double> rhs(n + m), rhs0(n + m);
    for (int i = 0; i < n + m; ++i) rhs0[i] = std::sin(1.0 + i);
    try {
        r.oursTime = median([&] {
            solver.factorize(g);
            for (int k = 0; k < 2; ++k) {
                for (int i = 0; i < n + m; ++i) rhs[i] = rhs0[i];
                solver.solve(rhs);
            }
        });
    } catch (...) {
        r.oursTime = NAN;
    }
    r.order = solver.reducedOrder();
    r.ours = solver.factorEntries();

    // CHOLMOD: K by columns of its lower triangle = our upper rows.
    const std::vector<int>& start = solver.reducedRowStart();
    const std::vector<int>& cols = solver.reducedColumns();
    const std::vector<double>& vals = solver.reducedValues();
    const int N = r.order;

    // The factorization alone, on the same matrix: the zero diagonals (the
    // equality rows, free variables) marked as NewtonSolver marks them, so
    // the order is the same.
    {
        std::vector<signed char> sign(N, 1), zero(N, 0);
        for (int i = n; i < N; ++i) sign[i] = -1;
        for (int i = 0; i < N; ++i) zero[i] = vals[start[i]] == 0.0;
        QuasiDefiniteSolver kernel(N, start.data(), cols.data(), sign.data());
        kernel.analyse(zero.data());
        r.sameOrder = kernel.permutation() == solver.eliminationOrder();
        std::vector<double> x(N), x0(N);
        for (int i = 0; i < N; ++i) x0[i] = std::sin(1.0 + i);
        try {
            r.kernelTime = median([&] {
                kernel.factorize(vals.data());
                for (int k = 0; k < 2; ++k) {
                    std::copy(x0.begin(), x0.end(), x.begin());
                    kernel.solve(x.data());
                }
            });
        } catch (...) {
            r.kernelTime = NAN;
        }
    }

    cholmod_common cc;
    cholmod_start(&cc);
    cc.nmethods = 1;
    cc.method[0].ordering = CHOLMOD_GIVEN;
    cc.postorder = 0;  // exactly the order given
    cc.print = 0;
    cc.supernodal = CHOLMOD_SIMPLICIAL;
    cc.final_ll = 0;  // LDL'
    cholmod_sparse* A = cholmod_allocate_sparse(N, N, start[N], 1, 1, -1, CHOLMOD_REAL, &cc);
    std::memcpy(A->p, start.data(), sizeof(int) * (N + 1));
    std::memcpy(A->i, cols.data(), sizeof(int) * start[N]);
    std::memcpy(A->x, vals.data(), sizeof(double) * start[N]);
    std::vector<int> perm(solver.eliminationOrder());
    cholmod_factor* L = cholmod_analyze_p(A, perm.data(), nullptr, 0, &cc);
    cholmod_dense* b = cholmod_ones(N, 1, CHOLMOD_REAL, &cc);
    if (L) {
        r.cholmodTime = median([&] {
            cholmod_factorize(A, L, &cc);
            for (int k = 0; k < 2; ++k) {
                cholmod_dense* x = cholmod_solve(CHOLMOD_A, L, b, &cc);
                cholmod_free_dense(&x, &cc);
            }
        });
        r.cholmodFailed = cc.status != CHOLMOD_OK;
        r.theirs = static_cast<long long>(cc.lnz) + N;
        cholmod_free_factor(&L, &cc);
    }
    cholmod_free_dense(&b, &cc);
    cholmod_free_sparse(&A, &cc);
    cholmod_finish(&cc);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    bench_data::takeDataArgument(argc, argv);
    dataDir = bench_data::marosMeszaros();
    std::string outName, filter;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--no-doqp")) runDoqp = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--out")) outName = argv[++i];
        else if (!std::strcmp(argv[i], "--filter")) filter = argv[++i];
    }
    std::vector<std::string> files;
    if (DIR* dir = opendir(dataDir.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string f = e->d_name;
            if (f.size() > 4 && f.substr(f.size() - 4) == ".QPS" && f.find(filter) != std::string::npos)
                files.push_back(f);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    std::FILE* out = outName.empty() ? stdout : std::fopen(outName.c_str(), "w");
    if (!out) return 1;
    std::fprintf(out, "%-10s %7s %10s %10s %11s %11s %11s %7s %7s %11s %8s %6s %5s\n", "problem",
                 "order", "nnz(L)", "cholmod", "ldlt[s]", "kernel[s]", "cholmod[s]", "ratio",
                 "kernel", "doqp s/it", "/cholmod", "status", "iter");
    std::vector<double> big, bigKernel;
    for (const std::string& f : files) {
        const Row r = runOne(f);
        if (r.rejected) {
            std::fprintf(out, "%-10s (no inequality row)\n", r.name.c_str());
            continue;
        }
        const double ratio = r.oursTime / r.cholmodTime;
        const double kernelRatio = r.kernelTime / r.cholmodTime;
        if (r.order > 1000 && std::isfinite(ratio)) big.push_back(ratio);
        if (r.order > 1000 && std::isfinite(kernelRatio)) bigKernel.push_back(kernelRatio);
        std::fprintf(out,
                     "%-10s %7d %10lld %10lld %11.3e %11.3e %11.3e %7.2f %7.2f %11.3e %8.2f %6d %5d%s%s\n",
                     r.name.c_str(), r.order, r.ours, r.theirs, r.oursTime, r.kernelTime,
                     r.cholmodTime, ratio, kernelRatio, r.doqpPerIteration,
                     r.doqpPerIteration / r.cholmodTime, r.status, r.iterations,
                     r.cholmodFailed ? "  (CHOLMOD: a zero pivot)" : "",
                     r.sameOrder ? "" : "  (kernel: another order)");
        std::fflush(out);
    }
    auto summary = [&](std::vector<double>& v, const char* what) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        double lg = 0.0;
        for (double x : v) lg += std::log(x);
        std::fprintf(out, "order > 1000: %zu problems, %s / cholmod geometric mean %.2f, worst %.2f\n",
                     v.size(), what, std::exp(lg / v.size()), v.back());
    };
    std::fprintf(out, "\n");
    summary(big, "ldlt");
    summary(bigKernel, "kernel");
    if (out != stdout) std::fclose(out);
    return 0;
}
