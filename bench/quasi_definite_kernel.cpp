// The quasi-definite LDL' alone against CHOLMOD's LDL' on the same matrix
// and order: the reduced Newton matrices of the Maros-Meszaros problems of
// the shared data folder (as NewtonSolver builds them, with g spread over
// twelve orders of magnitude) and the banded Newton matrices of a
// model-predictive controller's QP over several horizons. Per matrix, in
// one interleaved run: QuasiDefiniteSolver::factorize against
// cholmod_factorize, one QuasiDefiniteSolver::solve against one
// cholmod_solve, and factorize + 2 solves (one interior-point iteration)
// against the same for CHOLMOD; the factor sizes; the largest difference
// between the two solutions relative to CHOLMOD's.
//
//   bench_quasi_definite_kernel [--filter SUBSTRING] [--profile NAME SECONDS [PART]]
//
// --profile repeats factorize + 2 solves (PART "both", the default), or
// factorize or solve alone (PART "factorize", "solve") of the one matrix
// NAME for that long (for perf), and prints nothing else.
#include <cholmod.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/data_folder.h"
#include "bench/timing.h"
#include "io/qps_reader.h"
#include "model/qp_form.h"
#include "qp/QoQuadraticProgram.h"
#include "support/qp_problem_solve.h"
#include "qp/newton_solver.h"
#include "solvers/QuasiDefiniteSolver.h"

using namespace QoMathLA;
using Clock = qobench::Clock;
using qobench::seconds;

namespace {

// Median of repeated runs of f (at least 5, up to 0.2 s or 200 runs).
template <class F>
double median(F f)
{
    return qobench::medianTime(f, 5, 0.2, 200);
}

// A quasi-definite matrix by the upper triangle of its rows, with the
// expected pivot signs and the structurally zero diagonals.
struct Kkt {
    std::string name;
    int order = 0;
    std::vector<int> start, col;
    std::vector<double> val;
    std::vector<signed char> sign, zero;
};

// The reduced Newton matrix of a Maros-Meszaros problem (empty when the
// problem has no inequality row).
Kkt newtonMatrix(const std::string& dir, const std::string& file)
{
    Kkt k;
    k.name = file.substr(0, file.size() - 4);
    const qoio::QpForm form = qoio::toQpForm(qoio::readQpsFile(dir + "/" + file));
    SparseMatrix<double> Q = sparseOfCsr(form.Q), C = sparseOfCsr(form.C);
    Vector<double> c(static_cast<int>(form.c.size()), form.c.data());
    Vector<double> d(static_cast<int>(form.d.size()), form.d.data());
    const int meq = form.numEqualities, n = C.cols, m = C.rows;
    if (meq >= m) return k;
    double s;
    QoQuadraticProgram::scaleProblem(Q, c, C, d, 2000.0, s);
    const SparseMatrix<double> Ct = C.transpose();
    qp::NewtonSolver solver(Q, C, Ct, meq);
    solver.analyse();
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(-8.0, 4.0);
    Vector<double> g(m - meq);
    for (int i = 0; i < m - meq; ++i) g[i] = std::pow(10.0, u(gen));
    solver.factorize(g);
    k.order = solver.reducedOrder();
    k.start = solver.reducedRowStart();
    k.col = solver.reducedColumns();
    k.val = solver.reducedValues();
    k.sign.assign(k.order, 1);
    k.zero.assign(k.order, 0);
    for (int i = n; i < k.order; ++i) k.sign[i] = -1;
    // NewtonSolver's zero diagonals: equality rows, free variables.
    for (int i = 0; i < k.order; ++i) k.zero[i] = k.val[k.start[i]] == 0.0;
    return k;
}

// The Newton matrix of a controller's QP over `horizon` stages: per stage
// 2 inputs, 4 states and 2 slacks (diagonal Hessian plus the input-rate
// coupling), 4 dynamics equalities and 6 inequality rows (rate limits, soft
// outputs), in stage order.
Kkt controllerMatrix(int horizon)
{
    const int nv = 8, stageRows = 10, n = nv * horizon, order = n + stageRows * horizon;
    std::vector<std::vector<std::pair<int, double>>> rows(order);
    auto add = [&](int i, int j, double v) {
        if (i > j) std::swap(i, j);
        rows[i].push_back({j, v});
    };
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-8.0, 4.0);
    Kkt k;
    k.name = "MPC-N" + std::to_string(horizon);
    k.order = order;
    k.sign.assign(order, 1);
    k.zero.assign(order, 0);
    for (int s = 0; s < horizon; ++s) {
        const int v = nv * s, r = n + stageRows * s;
        for (int i = 0; i < nv; ++i) add(v + i, v + i, 1.0 + 0.5 * i + std::pow(10.0, u(gen)));
        if (s > 0)
            for (int i = 0; i < 2; ++i) add(v - nv + i, v + i, -1.0);
        for (int e = 0; e < 4; ++e) {  // x_{s+1} = A x_s + B u_s
            add(r + e, r + e, 0.0);
            k.zero[r + e] = 1;
            add(r + e, v + 2 + e, 1.0);
            if (s > 0)
                for (int t = 0; t < 4; ++t) add(r + e, v - nv + 2 + t, t == e ? -1.0 : -0.03);
            add(r + e, v, -0.1);
            add(r + e, v + 1, -0.02);
        }
        for (int e = 4; e < 10; ++e) add(r + e, r + e, -std::pow(10.0, u(gen)));
        for (int e = 0; e < 2; ++e) {  // u_s - u_{s-1}
            add(r + 4 + e, v + e, 1.0);
            if (s > 0) add(r + 4 + e, v - nv + e, -1.0);
        }
        for (int e = 0; e < 4; ++e) {  // y -+ slack
            add(r + 6 + e, v + 2 + 2 * (e / 2), 1.0);
            add(r + 6 + e, v + 6 + (e % 2), e < 2 ? -1.0 : 1.0);
        }
    }
    for (int i = n; i < order; ++i) k.sign[i] = -1;
    k.start.assign(order + 1, 0);
    for (int i = 0; i < order; ++i) {
        std::sort(rows[i].begin(), rows[i].end());
        // the diagonal first, duplicates summed
        std::vector<std::pair<int, double>> merged;
        for (const auto& e : rows[i]) {
            if (!merged.empty() && merged.back().first == e.first) merged.back().second += e.second;
            else merged.push_back(e);
        }
        for (const auto& e : merged) {
            k.col.push_back(e.first);
            k.val.push_back(e.second);
        }
        k.start[i + 1] = static_cast<int>(k.col.size());
    }
    return k;
}

struct Figures {
    double factorOurs = NAN, factorTheirs = NAN, solveOurs = NAN, solveTheirs = NAN;
    double iterOurs = NAN, iterTheirs = NAN, difference = NAN;
    long long entriesOurs = 0, entriesTheirs = 0;
    int replaced = 0, supernodes = 0;
};

Figures measure(const Kkt& k)
{
    Figures r;
    const int N = k.order;
    QuasiDefiniteSolver ours(N, k.start.data(), k.col.data(), k.sign.data());
    ours.analyse(k.zero.data());
    r.entriesOurs = ours.factorEntries();
    r.supernodes = ours.supernodes();
    std::vector<double> b(N), x(N);
    for (int i = 0; i < N; ++i) b[i] = std::sin(1.0 + i);

    cholmod_common cc;
    cholmod_start(&cc);
    cc.nmethods = 1;
    cc.method[0].ordering = CHOLMOD_GIVEN;
    cc.postorder = 0;
    cc.print = 0;
    cc.supernodal = CHOLMOD_SIMPLICIAL;
    cc.final_ll = 0;
    cholmod_sparse* A = cholmod_allocate_sparse(N, N, k.start[N], 1, 1, -1, CHOLMOD_REAL, &cc);
    std::memcpy(A->p, k.start.data(), sizeof(int) * (N + 1));
    std::memcpy(A->i, k.col.data(), sizeof(int) * k.start[N]);
    std::memcpy(A->x, k.val.data(), sizeof(double) * k.start[N]);
    std::vector<int> perm(ours.permutation());
    cholmod_factor* L = cholmod_analyze_p(A, perm.data(), nullptr, 0, &cc);
    cholmod_dense* B = cholmod_allocate_dense(N, 1, N, CHOLMOD_REAL, &cc);
    std::memcpy(B->x, b.data(), sizeof(double) * N);

    try {
        r.factorOurs = median([&] { r.replaced = ours.factorize(k.val.data()); });
        r.solveOurs = median([&] {
            std::copy(b.begin(), b.end(), x.begin());
            ours.solve(x.data());
        });
        r.iterOurs = median([&] {
            ours.factorize(k.val.data());
            for (int t = 0; t < 2; ++t) {
                std::copy(b.begin(), b.end(), x.begin());
                ours.solve(x.data());
            }
        });
    } catch (...) {
    }
    if (L) {
        r.factorTheirs = median([&] { cholmod_factorize(A, L, &cc); });
        r.solveTheirs = median([&] {
            cholmod_dense* X = cholmod_solve(CHOLMOD_A, L, B, &cc);
            cholmod_free_dense(&X, &cc);
        });
        r.iterTheirs = median([&] {
            cholmod_factorize(A, L, &cc);
            for (int t = 0; t < 2; ++t) {
                cholmod_dense* X = cholmod_solve(CHOLMOD_A, L, B, &cc);
                cholmod_free_dense(&X, &cc);
            }
        });
        r.entriesTheirs = static_cast<long long>(cc.lnz) + N;
        if (cc.status == CHOLMOD_OK && std::isfinite(r.factorOurs)) {
            cholmod_dense* X = cholmod_solve(CHOLMOD_A, L, B, &cc);
            const double* xt = static_cast<const double*>(X->x);
            double diff = 0.0, size = 0.0;
            for (int i = 0; i < N; ++i) {
                diff = std::max(diff, std::fabs(x[i] - xt[i]));
                size = std::max(size, std::fabs(xt[i]));
            }
            r.difference = size > 0.0 ? diff / size : diff;
            cholmod_free_dense(&X, &cc);
        }
        cholmod_free_factor(&L, &cc);
    }
    cholmod_free_dense(&B, &cc);
    cholmod_free_sparse(&A, &cc);
    cholmod_finish(&cc);
    return r;
}

void profile(const Kkt& k, double duration, const std::string& part)
{
    const bool factorize = part != "solve", solve = part != "factorize";
    QuasiDefiniteSolver ours(k.order, k.start.data(), k.col.data(), k.sign.data());
    ours.analyse(k.zero.data());
    std::vector<double> b(k.order, 1.0), x(k.order);
    const auto t0 = Clock::now();
    long long rounds = 0;
    double fastest = INFINITY;
    ours.factorize(k.val.data());
    while (seconds(t0, Clock::now()) < duration) {
        const auto r0 = Clock::now();
        if (factorize) ours.factorize(k.val.data());
        for (int t = 0; t < 2 && solve; ++t) {
            std::copy(b.begin(), b.end(), x.begin());
            ours.solve(x.data());
        }
        fastest = std::min(fastest, seconds(r0, Clock::now()));
        ++rounds;
    }
    std::printf("%s: %lld rounds, %.3e s each, fastest %.3e s\n", k.name.c_str(), rounds,
                duration / rounds, fastest);
}

} // namespace

int main(int argc, char** argv)
{
    bench_data::takeDataArgument(argc, argv);
    const std::string dir = bench_data::marosMeszaros();
    std::string filter, profileName, profilePart = "both";
    double profileSeconds = 0.0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--filter") && i + 1 < argc) {
            filter = argv[++i];
        } else if (!std::strcmp(argv[i], "--profile") && i + 2 < argc) {
            profileName = argv[++i];
            profileSeconds = std::atof(argv[++i]);
            if (i + 1 < argc && argv[i + 1][0] != '-') profilePart = argv[++i];
        }
    }
    const std::string& only = profileName.empty() ? filter : profileName;

    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string f = e->d_name;
            if (f.size() > 4 && f.substr(f.size() - 4) == ".QPS") files.push_back(f);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    auto wanted = [&](const std::string& name) {
        return profileName.empty() ? name.find(only) != std::string::npos : name == only;
    };

    if (profileName.empty())
        std::printf("%-10s %6s %6s %9s %9s %8s %9s %9s %7s %9s %9s %7s %9s %9s %7s %9s\n", "matrix",
                    "order", "super", "nnz(L)", "cholmod", "replaced", "fact[s]", "cholmod", "ratio",
                    "solve[s]", "cholmod", "ratio", "f+2s[s]", "cholmod", "ratio", "diff");
    std::vector<double> big;
    auto run = [&](const Kkt& k) {
        if (k.order == 0) return;
        if (!profileName.empty()) {
            profile(k, profileSeconds, profilePart);
            return;
        }
        const Figures r = measure(k);
        const double ratio = r.iterOurs / r.iterTheirs;
        if (k.order > 1000 && std::isfinite(ratio)) big.push_back(ratio);
        std::printf("%-10s %6d %6d %9lld %9lld %8d %9.3e %9.3e %7.2f %9.3e %9.3e %7.2f %9.3e %9.3e %7.2f %9.1e\n",
                    k.name.c_str(), k.order, r.supernodes, r.entriesOurs, r.entriesTheirs, r.replaced,
                    r.factorOurs, r.factorTheirs, r.factorOurs / r.factorTheirs, r.solveOurs,
                    r.solveTheirs, r.solveOurs / r.solveTheirs, r.iterOurs, r.iterTheirs, ratio,
                    r.difference);
        std::fflush(stdout);
    };
    for (int horizon : {10, 20, 40, 80}) {
        const Kkt k = controllerMatrix(horizon);
        if (wanted(k.name)) run(k);
    }
    for (const std::string& f : files)
        if (wanted(f.substr(0, f.size() - 4))) run(newtonMatrix(dir, f));
    if (!big.empty()) {
        double lg = 0.0;
        for (double x : big) lg += std::log(x);
        std::sort(big.begin(), big.end());
        std::printf("\norder > 1000: %zu matrices, factorize + 2 solves / CHOLMOD's: geometric mean %.2f, worst %.2f\n",
                    big.size(), std::exp(lg / big.size()), big.back());
    }
    return 0;
}
