// Closed-loop model-predictive control: the QP a controller solves every
// sample, 200 samples per horizon, solved by QpSolver (set up once, then
// updated: cold start and warm start), by doqp (a fresh call per sample, as
// doqp works) and by CVXOPT (bench/peers/cvxopt_mpc.py) on the same 200 QPs,
// in one run. Prints median and 95th percentile per solve, the ratios, the
// infeasible samples and the largest difference of the applied move against
// CVXOPT.
//
// Plant: 4 states, 2 inputs (two damped, coupled double integrators sampled
// at 0.1 s), outputs x1 and x3. Per stage k of the horizon N the variables
// are u_k (2), x_{k+1} (4) and the soft-limit slacks s_k (2):
//   dynamics        x_{k+1} = A x_k + B u_k                (4 equality rows)
//   input bounds    -1 <= u_k <= 1                         (bounds)
//   rate limits     -0.3 <= u_k - u_{k-1} <= 0.3           (2 two-sided rows)
//   soft outputs    y_k - s_k <= 1.2, y_k + s_k >= -1.2    (4 one-sided rows)
//   hard output     -1.5 <= x1_{k+1} <= 1.5                (a bound)
//   slacks          s_k >= 0                               (bounds)
// Cost: 10 |y - r|^2 + 0.1 |u|^2 + |du|^2 + 100 |s|^2 + 1000 sum s.
// Set-point changes at samples 50 and 120, a constant disturbance from
// sample 80, and at samples 150..152 a kick that puts x1 where the hard
// limit cannot be met at the next sample (x1 = 1.9 moving back at 3/s):
// those QPs are infeasible, and the controller holds its last move.
//
// Usage: bench_mpc_closed_loop [--horizons 10,20,40,80] [--cvxopt PATH]
//        [--work DIR] [--dual-tolerance T] [--presolve on|off]
// (T: QpSolver's desired dual infeasibility, doqp's 1e-8 by default)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "containers/SparseMatrix.h"
#include "containers/Vector.h"
#include "qp/QoQuadraticProgram.h"
#include "qp/QpSolver.h"

using namespace QoMathLA;
using Clock = std::chrono::steady_clock;

namespace {

// Stands for a missing bound. doqpForm leaves out sides beyond 1e20 in size, so an infinite side
// produces no row there.
const double inf = std::numeric_limits<double>::infinity();
// One stage takes 2 + 4 + 2 = 8 variables, so horizon 10 has 80. The order inputs, states, slacks
// is fixed by the three index functions below.
constexpr int nx = 4, nu = 2, ns = 2, stage = nu + nx + ns;
constexpr int steps = 200;
const double dt = 0.1;
// States 0 and 2 integrate states 1 and 3 over dt, and 0.03 couples those two rates. The same
// arrays serve the controller's model and the simulated plant, so the two differ only by the
// disturbances added in the loop.
const double Aplant[nx][nx] = {{1, dt, 0, 0}, {0, 0.95, 0, 0.03}, {0, 0, 1, dt}, {0, 0.03, 0, 0.9}};
const double Bplant[nx][nu] = {{0, 0}, {dt, 0.02}, {0, 0}, {0.01, dt}};
// These multiply squares, so their second derivatives enter P as twice the weight. slackLinear is
// a first-order cost and goes into q undoubled.
const double outputWeight = 10, inputWeight = 0.1, rateWeight = 1, slackWeight = 100, slackLinear = 1000;
const double uMax = 1, duMax = 0.3, ySoft = 1.2, yHard = 1.5;

// The initial state is not a variable, so x_k for k > 0 is found at xIndex(k - 1, i). Stage 2, for
// example, has u_2 at 16 and 17, x_3 at 18 to 21 and its slacks at 22 and 23.
int uIndex(int k, int i) { return stage * k + i; }
int xIndex(int k, int i) { return stage * k + nu + i; }  // x_{k+1}
int sIndex(int k, int i) { return stage * k + nu + nx + i; }

struct Triplet { int i, j; double v; };

// Builds compressed columns from 0-based triplets in whatever order they come. Repeated positions
// are summed, which mpcProblem relies on when two stages add to the same diagonal entry of P. The
// list is taken by value because it is sorted here.
CscMatrix compress(int rows, int cols, std::vector<Triplet> t)
{
    std::sort(t.begin(), t.end(), [](const Triplet& a, const Triplet& b) { return a.j != b.j ? a.j < b.j : a.i < b.i; });
    CscMatrix m;
    m.rows = rows;
    m.cols = cols;
    m.colStart.assign(static_cast<size_t>(cols) + 1, 0);
    for (size_t k = 0; k < t.size(); ++k) {
        // Sorting has made equal positions neighbours, so the last stored value belongs to this
        // position. Skipping the rest keeps the repeat out of the column count.
        if (k > 0 && t[k].i == t[k - 1].i && t[k].j == t[k - 1].j) {
            m.values.back() += t[k].v;
            continue;
        }
        m.rowIndex.push_back(t[k].i);
        m.values.push_back(t[k].v);
        // Counts go one slot to the right so that the running sum below turns them into starts:
        // columns with 2, 0 and 3 entries give 0, 2, 0, 3 and then 0, 2, 2, 5.
        ++m.colStart[static_cast<size_t>(t[k].j) + 1];
    }
    for (int j = 0; j < cols; ++j) m.colStart[static_cast<size_t>(j) + 1] += m.colStart[static_cast<size_t>(j)];
    return m;
}

// The QP's fixed part; rows: dynamics (4N), rates (2N), soft outputs (4N).
QpProblem mpcProblem(int N)
{
    // That is 8N variables and 10N rows. Bounds on single variables are kept in lb and ub and are
    // not counted in m.
    const int n = stage * N, m = (nx + nu + 2 * ns) * N;
    // P receives its upper triangle only. doqpForm mirrors it, so an entry added below the
    // diagonal as well would count twice there.
    std::vector<Triplet> P, A;
    for (int k = 0; k < N; ++k) {
        // The outputs are states 0 and 2. The weight is doubled because 10 y^2 has the second
        // derivative 20; the matching linear term depends on the set-point and is written by
        // sampleData.
        P.push_back({xIndex(k, 0), xIndex(k, 0), 2 * outputWeight});
        P.push_back({xIndex(k, 2), xIndex(k, 2), 2 * outputWeight});
        for (int i = 0; i < nu; ++i) {
            // The rate cost (u_k - u_{k-1})^2 gives each of the two inputs a square and the pair a
            // cross term. An input's diagonal is thus 0.2 + 2 = 2.2 from its own stage plus 2 from
            // the next one, 4.2 in total, and 2.2 in the last stage.
            P.push_back({uIndex(k, i), uIndex(k, i), 2 * inputWeight + 2 * rateWeight});
            // At k = 0 the previous input is the move already applied, a known number, so its
            // cross term goes into q instead of P.
            if (k > 0) {
                P.push_back({uIndex(k - 1, i), uIndex(k - 1, i), 2 * rateWeight});
                // The earlier stage has the smaller index, so this entry lies above the diagonal.
                P.push_back({uIndex(k - 1, i), uIndex(k, i), -2 * rateWeight});
            }
        }
        for (int i = 0; i < ns; ++i) P.push_back({sIndex(k, i), sIndex(k, i), 2 * slackWeight});
        // dynamics: x_{k+1} - A x_k - B u_k = (A x0 at k = 0, else 0)
        for (int r = 0; r < nx; ++r) {
            const int row = nx * k + r;
            A.push_back({row, xIndex(k, r), 1.0});
            for (int c = 0; c < nu; ++c) A.push_back({row, uIndex(k, c), -Bplant[r][c]});
            // At k = 0 the term A x0 is a constant, which sampleData puts on the right-hand side.
            if (k > 0)
                for (int c = 0; c < nx; ++c)
                    if (Aplant[r][c] != 0) A.push_back({row, xIndex(k - 1, c), -Aplant[r][c]});
        }
        // rates
        for (int i = 0; i < nu; ++i) {
            // Rate rows follow the 4N dynamics rows. The row of stage 0 holds u_0 alone, and its
            // limits are centred on the last move.
            const int row = nx * N + nu * k + i;
            A.push_back({row, uIndex(k, i), 1.0});
            if (k > 0) A.push_back({row, uIndex(k - 1, i), -1.0});
        }
        // soft outputs y_j -+ s_j
        for (int j = 0; j < ns; ++j) {
            // Soft rows start at 6N, two per output. With N = 10, k = 1 and j = 1 they are rows 66
            // and 67.
            const int row = (nx + nu) * N + 2 * ns * k + 2 * j;
            const int y = xIndex(k, 2 * j);  // x1 or x3
            // The first row is y - s with an upper limit and the second y + s with a lower one, so
            // a single nonnegative slack relaxes both sides of the output.
            A.push_back({row, y, 1.0});
            A.push_back({row, sIndex(k, j), -1.0});
            A.push_back({row + 1, y, 1.0});
            A.push_back({row + 1, sIndex(k, j), 1.0});
        }
    }
    QpProblem p;
    p.P = compress(n, n, P);
    p.A = compress(m, n, A);
    p.q.assign(static_cast<size_t>(n), 0.0);
    // Zero on both sides already is the final right-hand side of the dynamics rows of stages after
    // the first. sampleData never writes those or the soft rows, so what is set here must hold for
    // the whole run.
    p.l.assign(static_cast<size_t>(m), 0.0);
    p.u.assign(static_cast<size_t>(m), 0.0);
    for (int k = 0; k < N; ++k)
        for (int j = 0; j < ns; ++j) {
            const size_t row = static_cast<size_t>((nx + nu) * N + 2 * ns * k + 2 * j);
            p.l[row] = -inf;
            p.u[row] = ySoft;
            p.l[row + 1] = -ySoft;
            p.u[row + 1] = inf;
        }
    p.lb.assign(static_cast<size_t>(n), -inf);
    p.ub.assign(static_cast<size_t>(n), inf);
    for (int k = 0; k < N; ++k) {
        for (int i = 0; i < nu; ++i) {
            p.lb[static_cast<size_t>(uIndex(k, i))] = -uMax;
            p.ub[static_cast<size_t>(uIndex(k, i))] = uMax;
        }
        // Only x1 has a hard limit. It has no slack, so a state that cannot get back within it
        // makes the QP infeasible.
        p.lb[static_cast<size_t>(xIndex(k, 0))] = -yHard;
        p.ub[static_cast<size_t>(xIndex(k, 0))] = yHard;
        for (int i = 0; i < ns; ++i) p.lb[static_cast<size_t>(sIndex(k, i))] = 0.0;
    }
    return p;
}

// The sample's numbers: q from the set-point and the last move, the first
// dynamics rows from the state, the first rate rows from the last move.
void sampleData(int N, const double x0[nx], const double uPrev[nu], const double r[2], QpProblem& p)
{
    // Starting from zero keeps the += for the last move from piling up over samples. Only q, l and
    // u change here; P, A, lb and ub stay fixed, which is why the loop can update the solvers
    // without a new setup.
    std::fill(p.q.begin(), p.q.end(), 0.0);
    for (int k = 0; k < N; ++k) {
        // Expanding 10 (y - r)^2 leaves -20 r y as the linear part: a set-point of 0.5 gives -10.
        // The constant 10 r^2 does not move the minimiser and is dropped.
        p.q[static_cast<size_t>(xIndex(k, 0))] = -2 * outputWeight * r[0];
        p.q[static_cast<size_t>(xIndex(k, 2))] = -2 * outputWeight * r[1];
        for (int j = 0; j < ns; ++j) p.q[static_cast<size_t>(sIndex(k, j))] = slackLinear;
    }
    // This is the cross term of the first rate cost. A last move of 0.3 adds -0.6, pulling u_0
    // towards it.
    for (int i = 0; i < nu; ++i) p.q[static_cast<size_t>(uIndex(0, i))] += -2 * rateWeight * uPrev[i];
    for (int r0 = 0; r0 < nx; ++r0) {
        double v = 0;
        for (int c = 0; c < nx; ++c) v += Aplant[r0][c] * x0[c];
        // Both sides get the identical value, because doqpForm recognises an equality by exact
        // comparison of l and u.
        p.l[static_cast<size_t>(r0)] = p.u[static_cast<size_t>(r0)] = v;
    }
    for (int k = 0; k < N; ++k)
        for (int i = 0; i < nu; ++i) {
            const size_t row = static_cast<size_t>(nx * N + nu * k + i);
            // With a last move of 0.5 the first row allows 0.2 to 0.8. Later rows limit the
            // difference of two variables and stay at -0.3 to 0.3.
            const double centre = k == 0 ? uPrev[i] : 0.0;
            p.l[row] = centre - duMax;
            p.u[row] = centre + duMax;
        }
}

double percentile(std::vector<double> v, double f)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::min<double>(static_cast<double>(v.size() - 1), std::floor(f * static_cast<double>(v.size() - 1) + 0.5)));
    return v[i];
}

// doqp's form: equality rows first, then one row per finite side, bounds
// as single-entry rows; Q in full.
struct DoqpForm {
    SparseMatrix<double> Q, C;
    std::vector<double> c, d;
    int meq = 0;
    std::vector<int> ri, ci;  // C as triplets, for the CVXOPT file
    std::vector<double> cv;
};

// Rewrites l <= A x <= u and the bounds as rows C x = d followed by rows C x <= d. For the MPC
// problem this makes 20N rows, the first 4N of them equalities. Which sides are finite does not
// change between samples, so Q, C and the row order are the same for all samples of a horizon and
// only c and d differ.
DoqpForm doqpForm(const QpProblem& p)
{
    DoqpForm f;
    const int n = p.variables(), m = p.rows();
    // A is stored by columns, but C is written one row at a time, so the entries are first
    // regrouped by row.
    std::vector<std::vector<std::pair<int, double>>> rows(static_cast<size_t>(m));
    for (int j = 0; j < n; ++j)
        for (int e = p.A.colStart[static_cast<size_t>(j)]; e < p.A.colStart[static_cast<size_t>(j) + 1]; ++e)
            rows[static_cast<size_t>(p.A.rowIndex[static_cast<size_t>(e)])].push_back({j, p.A.values[static_cast<size_t>(e)]});
    int row = 0;
    // A lower limit is passed with sign -1, which flips the row and its limit: y + s >= -1.2
    // becomes -y - s <= 1.2.
    auto add = [&](const std::vector<std::pair<int, double>>& entries, double sign, double rhs) {
        for (const auto& e : entries) {
            f.ri.push_back(row);
            f.ci.push_back(e.first);
            f.cv.push_back(sign * e.second);
        }
        f.d.push_back(sign * rhs);
        ++row;
    };
    for (int i = 0; i < m; ++i)
        if (p.l[static_cast<size_t>(i)] == p.u[static_cast<size_t>(i)]) add(rows[static_cast<size_t>(i)], 1, p.u[static_cast<size_t>(i)]);
    // Must be read between the two passes, while row still counts equalities only.
    f.meq = row;
    for (int i = 0; i < m; ++i) {
        if (p.l[static_cast<size_t>(i)] == p.u[static_cast<size_t>(i)]) continue;
        if (p.u[static_cast<size_t>(i)] < 1e20) add(rows[static_cast<size_t>(i)], 1, p.u[static_cast<size_t>(i)]);
        if (p.l[static_cast<size_t>(i)] > -1e20) add(rows[static_cast<size_t>(i)], -1, p.l[static_cast<size_t>(i)]);
    }
    for (int j = 0; j < n; ++j) {
        if (p.ub[static_cast<size_t>(j)] < 1e20) add({{j, 1.0}}, 1, p.ub[static_cast<size_t>(j)]);
        if (p.lb[static_cast<size_t>(j)] > -1e20) add({{j, 1.0}}, -1, p.lb[static_cast<size_t>(j)]);
    }
    f.C = SparseMatrix<double>::fromTriplets(row, n, static_cast<int>(f.cv.size()), f.ri.data(), f.ci.data(), f.cv.data());
    std::vector<int> qi, qj;
    std::vector<double> qv;
    for (int j = 0; j < n; ++j)
        for (int e = p.P.colStart[static_cast<size_t>(j)]; e < p.P.colStart[static_cast<size_t>(j) + 1]; ++e) {
            const int i = p.P.rowIndex[static_cast<size_t>(e)];
            qi.push_back(i), qj.push_back(j), qv.push_back(p.P.values[static_cast<size_t>(e)]);
            // Adds the mirrored entry for the full Q. Diagonal entries are left out, since a
            // second copy would double them.
            if (i != j) qi.push_back(j), qj.push_back(i), qv.push_back(p.P.values[static_cast<size_t>(e)]);
        }
    f.Q = SparseMatrix<double>::fromTriplets(n, n, static_cast<int>(qv.size()), qi.data(), qj.data(), qv.data());
    f.c = p.q;
    return f;
}

// Enough to rebuild a QP later, as the matrices and variable bounds are common to the horizon. The
// move is the one the plant received, which is the held one when the solve gave no usable result.
struct Sample {
    std::vector<double> q, l, u;
    bool infeasible = false;  // as QpSolver reported it
    double move[nu] = {0, 0};
};

// Infeasible solves are listed in infeasibleSeconds in addition to seconds, so the median and the
// 95th percentile include them.
struct Figures {
    std::vector<double> seconds;
    std::vector<int> iterations;
    std::vector<double> infeasibleSeconds;
    int unusable = 0;
};

void print(const char* name, const Figures& f)
{
    double it = 0;
    for (int i : f.iterations) it += i;
    std::printf("  %-28s median %8.3f ms  p95 %8.3f ms  mean iterations %5.1f", name, 1e3 * percentile(f.seconds, 0.5),
                1e3 * percentile(f.seconds, 0.95), f.iterations.empty() ? NAN : it / static_cast<double>(f.iterations.size()));
    if (!f.infeasibleSeconds.empty())
        std::printf("  infeasible: max %.3f ms (%.1fx median)", 1e3 * *std::max_element(f.infeasibleSeconds.begin(), f.infeasibleSeconds.end()),
                    *std::max_element(f.infeasibleSeconds.begin(), f.infeasibleSeconds.end()) / percentile(f.seconds, 0.5));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> horizons = {10, 20, 40, 80};
    std::string cvxopt = "bench/peers/cvxopt_mpc.py", work = "/tmp";
    // The defaults come from the solver's own settings, so runs without these options follow any
    // change made there.
    double dualTolerance = QpSettings().dualInfeasibilityTolDesired;
    bool presolve = QpSettings().presolve;
    // Options are read in pairs of key and value. An unknown key is passed over together with its
    // value, and a last argument without a partner is not read.
    for (int a = 1; a + 1 < argc; a += 2) {
        const std::string key = argv[a], value = argv[a + 1];
        if (key == "--horizons") {
            horizons.clear();
            std::stringstream s(value);
            for (std::string h; std::getline(s, h, ',');) horizons.push_back(std::stoi(h));
        } else if (key == "--cvxopt") {
            cvxopt = value;
        } else if (key == "--work") {
            work = value;
        } else if (key == "--dual-tolerance") {
            dualTolerance = std::stod(value);
        } else if (key == "--presolve") {
            presolve = value != "off";
        }
    }
    std::printf("Closed-loop MPC, %d samples per horizon; times per solve (QpSolver: update + solve, presolve %s)\n",
                steps, presolve ? "on" : "off");
    // Stays NaN until horizon 20 has run, so the closing 80 to 20 ratio is printed only when 20
    // comes before 80 in the list.
    double median20 = NAN;
    for (int N : horizons) {
        QpProblem p = mpcProblem(N);
        const int n = p.variables();
        std::printf("\nHorizon %d: %d variables, %d rows, %d bounds\n", N, n, p.rows(), n);

        // 1. The closed loop with QpSolver, cold start: its QPs are the ones
        //    every solver gets.
        double x[nx] = {0, 0, 0, 0}, uPrev[nu] = {0, 0};
        std::vector<Sample> samples;
        Figures cold, warm, doqpFigures;
        QpSolver solver, warmSolver;
        {
            // Fills in the numbers of sample 0 before setup. Without this the rate rows would
            // still have zero on both sides and look like equalities to the solvers.
            const double r[2] = {0.5, -0.3};
            sampleData(N, x, uPrev, r, p);
        }
        QpSettings coldSettings;
        coldSettings.dualInfeasibilityTolDesired = dualTolerance;
        coldSettings.presolve = presolve;
        // Setup happens once per horizon and is reported on its own, outside the times per solve.
        const auto s0 = Clock::now();
        solver.setup(p, coldSettings);
        const double setupSeconds = std::chrono::duration<double>(Clock::now() - s0).count();
        QpSettings warmSettings = coldSettings;
        warmSettings.warmStart = true;
        warmSolver.setup(p, warmSettings);
        int infeasibleSamples = 0;
        double warmMoveDiff = 0.0, largestDual = 0.0, largestPrimal = 0.0;
        int inaccurate = 0;
        for (int t = 0; t < steps; ++t) {
            const double r[2] = {t < 50 ? 0.5 : t < 120 ? 1.0 : -0.5, t < 50 ? -0.3 : t < 120 ? 0.4 : 0.0};
            sampleData(N, x, uPrev, r, p);
            Sample s;
            s.q = p.q;
            s.l = p.l;
            s.u = p.u;
            const auto t0 = Clock::now();
            // The updates are inside the timing because a controller has to make them at every
            // sample.
            solver.updateLinearCost(p.q);
            solver.updateRowBounds(p.l, p.u);
            const QpResult& res = solver.solve();
            const double sec = std::chrono::duration<double>(Clock::now() - t0).count();
            cold.seconds.push_back(sec);
            cold.iterations.push_back(res.iterations);
            // A result that met only the required tolerances still drives the plant, and is
            // counted in inaccurate. Any other status counts as unusable, infeasible ones
            // included.
            const bool usable = res.status == QpStatus::optimal || res.status == QpStatus::optimalInaccurate;
            s.infeasible = res.status == QpStatus::primalInfeasible;
            if (s.infeasible) {
                cold.infeasibleSeconds.push_back(sec);
                ++infeasibleSamples;
            }
            if (!usable) ++cold.unusable;
            if (res.status == QpStatus::optimalInaccurate) ++inaccurate;
            if (usable) {
                largestDual = std::max(largestDual, res.dualResidual);
                largestPrimal = std::max(largestPrimal, res.primalResidual);
            }
            // Only the first stage's input is applied, and the next sample plans afresh from the
            // new state. Without a usable result the last move is repeated, which also keeps the
            // rate limits satisfied.
            for (int i = 0; i < nu; ++i) s.move[i] = usable ? res.x[static_cast<size_t>(uIndex(0, i))] : uPrev[i];

            // the same QP, warm-started from the previous solution
            const auto w0 = Clock::now();
            // This solver's move is compared but never applied. The cold-started solver alone
            // steers the plant, so both see the same sequence of QPs.
            warmSolver.updateLinearCost(p.q);
            warmSolver.updateRowBounds(p.l, p.u);
            const QpResult& wr = warmSolver.solve();
            const double wsec = std::chrono::duration<double>(Clock::now() - w0).count();
            warm.seconds.push_back(wsec);
            warm.iterations.push_back(wr.iterations);
            if (wr.status == QpStatus::primalInfeasible) warm.infeasibleSeconds.push_back(wsec);
            if (!(wr.status == QpStatus::optimal || wr.status == QpStatus::optimalInaccurate)) ++warm.unusable;
            else if (usable)
                for (int i = 0; i < nu; ++i)
                    warmMoveDiff = std::max(warmMoveDiff, std::fabs(wr.x[static_cast<size_t>(uIndex(0, i))] - s.move[i]));

            // the plant
            double next[nx];
            // The new state is built in a separate array because each component needs the old
            // values of the others.
            for (int i = 0; i < nx; ++i) {
                next[i] = 0;
                for (int c = 0; c < nx; ++c) next[i] += Aplant[i][c] * x[c];
                for (int c = 0; c < nu; ++c) next[i] += Bplant[i][c] * s.move[c];
            }
            // The QP's model does not include this push, so the controller meets it only through
            // the next measured state.
            if (t >= 80) next[1] += 0.02, next[3] -= 0.01;  // a constant disturbance
            // Steps 149 to 151 produce the states of samples 150 to 152. From there x1 moves to
            // 1.9 + 0.1 * (-3) = 1.6, above the limit of 1.5, and no input can help, since the
            // first row of Bplant is zero.
            if (t >= 149 && t <= 151) next[0] = 1.9, next[1] = -3.0;  // a kick past the hard limit
            for (int i = 0; i < nx; ++i) x[i] = next[i];
            for (int i = 0; i < nu; ++i) uPrev[i] = s.move[i];
            samples.push_back(s);
        }

        // 2. doqp on the same QPs, a fresh call each (its form built outside the timing).
        std::vector<double> doqpMoveDiff;
        // Built from the last sample's numbers, but only its matrices, row count and meq are used,
        // and these are common to the horizon.
        DoqpForm base = doqpForm(p);
        for (const Sample& s : samples) {
            p.q = s.q;
            p.l = s.l;
            p.u = s.u;
            DoqpForm f = doqpForm(p);
            Vector<double> c(n, f.c.data()), d(static_cast<int>(f.d.size()), f.d.data()), w, lam;
            int iterations = 0, status = 0;
            const auto t0 = Clock::now();
            QoQuadraticProgram::doqp(f.Q, c, f.C, d, w, lam, f.meq, 0, iterations, status);
            const double sec = std::chrono::duration<double>(Clock::now() - t0).count();
            doqpFigures.seconds.push_back(sec);
            doqpFigures.iterations.push_back(iterations);
            // The infeasible label is QpSolver's verdict, so the times of the different solvers
            // are grouped over the same samples.
            if (s.infeasible) doqpFigures.infeasibleSeconds.push_back(sec);
            if (status >= 1) ++doqpFigures.unusable;
            if (!s.infeasible && status < 1)
                for (int i = 0; i < nu; ++i) doqpMoveDiff.push_back(std::fabs(w[uIndex(0, i)] - s.move[i]));
        }

        // 3. CVXOPT on the same QPs: doqp's form, one file for the run.
        Figures cvx;
        double largestMoveDiff = 0.0;
        int compared = 0, cvxInfeasibleAgree = 0;
        {
            const std::string in = work + "/mpc_qps_" + std::to_string(N) + ".txt";
            const std::string out = work + "/mpc_cvxopt_" + std::to_string(N) + ".txt";
            std::ofstream f(in);
            // Seventeen significant digits let a double survive the trip through text unchanged,
            // so CVXOPT gets the same numbers.
            f.precision(17);
            f << n << " " << base.d.size() << " " << base.meq << " " << samples.size() << "\n";
            auto writeMatrix = [&](const SparseMatrix<double>& S) {
                // The index array is read as four leading integers, then the entry count of each
                // row, then the column numbers row by row. Those are 1-based, hence the - 1 for
                // the file. k runs on across rows because the values lie end to end.
                const int* count = S.getIndexData() + 4;
                const int* col = count + S.rows;
                const double* v = S.getValueData();
                f << S.nonzeros << "\n";
                for (int i = 0, k = 0; i < S.rows; ++i)
                    for (int e = 0; e < count[i]; ++e, ++k) f << i << " " << col[k] - 1 << " " << v[k] << "\n";
            };
            // The matrices are written once, then a line of c and a line of d per sample, in the
            // order in which the results are read back.
            writeMatrix(base.Q);
            writeMatrix(base.C);
            for (const Sample& s : samples) {
                p.q = s.q;
                p.l = s.l;
                p.u = s.u;
                DoqpForm g = doqpForm(p);
                for (double v : g.c) f << v << " ";
                f << "\n";
                for (double v : g.d) f << v << " ";
                f << "\n";
            }
            // Closing flushes the buffer, so the script started below finds the complete file.
            f.close();
            const std::string command = "/usr/bin/python3 " + cvxopt + " " + in + " " + out + " " + std::to_string(uIndex(0, 0)) +
                                        " " + std::to_string(uIndex(0, 1));
            // If the command fails, the CVXOPT figures stay empty. Its medians and ratio then
            // print as NaN while the other solvers are reported as usual.
            if (std::system(command.c_str()) != 0) {
                std::printf("  CVXOPT: the peer did not run (%s)\n", command.c_str());
            } else {
                std::ifstream r(out);
                for (const Sample& s : samples) {
                    std::string status;
                    double sec, u0, u1;
                    int it;
                    // The output holds one record per sample: status, seconds, iterations and the
                    // two inputs of the first stage, whose indices were passed on the command
                    // line.
                    r >> status >> sec >> it >> u0 >> u1;
                    cvx.seconds.push_back(sec);
                    cvx.iterations.push_back(it);
                    if (s.infeasible) {
                        cvx.infeasibleSeconds.push_back(sec);
                        // Adds one when CVXOPT, too, finds no optimum for a QP that QpSolver
                        // called infeasible.
                        cvxInfeasibleAgree += status != "optimal";
                    } else if (status == "optimal") {
                        largestMoveDiff = std::max({largestMoveDiff, std::fabs(u0 - s.move[0]), std::fabs(u1 - s.move[1])});
                        ++compared;
                    }
                    if (status != "optimal") ++cvx.unusable;
                }
            }
        }

        std::printf("  QpSolver setup %.3f ms; %d infeasible samples (reported primal_infeasible by QpSolver)\n",
                    1e3 * setupSeconds, infeasibleSamples);
        std::printf("  QpSolver: %d of %d usable results optimal at the required tolerances only; largest residuals "
                    "(problem units) primal %.1e, dual %.1e\n", inaccurate, steps - cold.unusable, largestPrimal, largestDual);
        print("QpSolver (update + solve)", cold);
        print("QpSolver warm start", warm);
        print("doqp (fresh call)", doqpFigures);
        print("CVXOPT solvers.qp", cvx);
        // The cold-started median is the base of the ratios below, so a ratio above 1 means the
        // other solver is slower.
        const double m = percentile(cold.seconds, 0.5);
        std::printf("  ratios of medians: doqp / QpSolver %.2f, CVXOPT / QpSolver %.2f\n",
                    percentile(doqpFigures.seconds, 0.5) / m, percentile(cvx.seconds, 0.5) / m);
        std::printf("  moves against CVXOPT (1e-9 tolerances): largest |du| %.2e over %d samples; CVXOPT ends %d of the %d "
                    "infeasible samples without an optimum\n", largestMoveDiff, compared, cvxInfeasibleAgree, infeasibleSamples);
        double doqpDiff = doqpMoveDiff.empty() ? NAN : *std::max_element(doqpMoveDiff.begin(), doqpMoveDiff.end());
        std::printf("  warm-started moves against cold-started ones: largest |du| %.2e\n", warmMoveDiff);
        std::printf("  moves against doqp: largest |du| %.2e; unusable results: QpSolver %d, warm %d, doqp %d, CVXOPT %d\n",
                    doqpDiff, cold.unusable, warm.unusable, doqpFigures.unusable, cvx.unusable);
        if (N == 20) median20 = m;
        if (N == 80 && std::isfinite(median20))
            std::printf("  horizon 80 / horizon 20 (QpSolver medians): %.2f\n", m / median20);
    }
    return 0;
}
