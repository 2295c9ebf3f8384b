// QpSolver: answers judged by their optimality conditions, limits at
// infinity, the two storages of P, updates against fresh set-ups,
// certificates of infeasible and unbounded problems, limits, observer and
// log, and the refusal of bad input before anything changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qp/QpSolver.h"

using namespace QoMathLA;

namespace {

const double inf = std::numeric_limits<double>::infinity();

// A dense n x n or m x n matrix (row-major) as compressed columns; with
// upperOnly, only its upper triangle.
CscMatrix fromDense(int rows, int cols, const std::vector<double>& a, bool upperOnly = false)
{
    CscMatrix m;
    m.rows = rows;
    m.cols = cols;
    // colStart begins with 0 and gains one entry per column, so it ends with cols + 1 entries and
    // the entries of column j are colStart[j] up to, not including, colStart[j + 1]. With no rows
    // and one column it becomes {0, 0}.
    m.colStart.assign(1, 0);
    for (int j = 0; j < cols; ++j) {
        // Walking down each column gives ascending row indices, which the solver's input check
        // requires. With upperOnly, column j takes rows 0 to j; the min with rows keeps a matrix
        // wider than tall within its storage.
        for (int i = 0; i < (upperOnly ? std::min(j + 1, rows) : rows); ++i) {
            const double v = a[static_cast<size_t>(i * cols + j)];
            // Exact zeros are not stored, so the pattern depends on the numbers. A test that needs
            // two matrices of one pattern has to copy colStart and rowIndex instead of building
            // the second from other dense data.
            if (v != 0.0) {
                m.rowIndex.push_back(i);
                m.values.push_back(v);
            }
        }
        m.colStart.push_back(static_cast<int>(m.rowIndex.size()));
    }
    return m;
}

// A feasible convex QP of the given shape: P = M'M (rank r), A sparse at
// random, limits around a point x0 with some sides open (+-inf or 1e20).
QpProblem randomProblem(int n, int m, int rank, unsigned seed, double openValue = inf)
{
    // All numbers come from this one generator in a fixed order, and openValue does not influence
    // how many are drawn. Calls that differ only in openValue therefore give the same problem
    // apart from its open limits. Adding or moving a draw changes the problem behind every seed.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> M(static_cast<size_t>(rank * n)), P(static_cast<size_t>(n * n), 0.0),
        A(static_cast<size_t>(m * n), 0.0);
    for (double& v : M) v = u(gen);
    // P = M'M is positive semidefinite by construction, with rank at most `rank`. Rank 0 leaves P
    // at zero, which makes the problem a linear program.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < rank; ++k)
                P[static_cast<size_t>(i * n + j)] += M[static_cast<size_t>(k * n + i)] * M[static_cast<size_t>(k * n + j)];
    // An entry is kept with probability 0.35, since u is uniform on (-1, 1) and has to exceed 0.3.
    // The entry at column i % n is drawn regardless, so that a row is not left empty.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            if (u(gen) > 0.3 || j == i % n) A[static_cast<size_t>(i * n + j)] = u(gen);
    QpProblem p;
    p.P = fromDense(n, n, P, true);
    p.A = fromDense(m, n, A);
    p.q.resize(static_cast<size_t>(n));
    for (double& v : p.q) v = 3.0 * u(gen);
    p.c0 = u(gen);
    std::vector<double> x0(static_cast<size_t>(n));
    for (double& v : x0) v = u(gen);
    // The limits are placed around the value the row takes at x0, at least 0.1 away on each finite
    // side. An equality row gets that value itself, so x0 satisfies all rows and the problem is
    // feasible.
    for (int i = 0; i < m; ++i) {
        double ax = 0.0;
        for (int j = 0; j < n; ++j) ax += A[static_cast<size_t>(i * n + j)] * x0[static_cast<size_t>(j)];
        const int kind = i % 4;  // two-sided, upper only, lower only, equality
        p.l.push_back(kind == 1 ? -openValue : ax - 0.1 - std::fabs(u(gen)));
        p.u.push_back(kind == 2 ? openValue : ax + 0.1 + std::fabs(u(gen)));
        // Both limits were pushed first, with their draws, and are then overwritten by the same
        // number. The sides must be identical, not just close, to count as an equality: other
        // tests detect these rows by l == u.
        if (kind == 3) p.l.back() = p.u.back() = ax;
    }
    for (int j = 0; j < n; ++j) {
        // boxed, free, lower only; all boxed when P is singular, so that the
        // problem stays bounded
        const int kind = rank < n ? 0 : j % 3;
        // Finite bounds lie 0.5 on either side of x0, which keeps x0 strictly inside them. With P
        // of full rank, variable 0 is boxed, 1 is free, 2 has a lower bound only, and the cycle
        // repeats.
        p.lb.push_back(kind == 1 ? -openValue : x0[static_cast<size_t>(j)] - 0.5);
        p.ub.push_back(kind == 0 ? x0[static_cast<size_t>(j)] + 0.5 : openValue);
    }
    return p;
}

// Largest absolute value of the entries; an empty vector gives 0, so problems without rows need no
// special case in the scales below.
double norm(const std::vector<double>& v)
{
    double a = 0.0;
    for (double e : v) a = std::max(a, std::fabs(e));
    return a;
}

// The optimality conditions of r in the problem's units, each relative to
// the size of its terms: stationarity, feasibility, multiplier signs,
// complementarity.
void expectOptimal(const QpProblem& p, const QpResult& r, const std::string& what)
{
    // A failed ASSERT leaves this helper only, not the calling test. It comes first because the
    // residuals and multipliers below are judged as those of an optimal point.
    ASSERT_EQ(r.status, QpStatus::optimal) << what << ": expected optimal, got " << qpStatusName(r.status);
    // The tolerances grow with the costs, multipliers and solution, because rounding in the
    // residual grows with the terms that cancel in it. The 1 keeps the scale usable when all of
    // them are near zero.
    const double scale = 1.0 + norm(p.q) + norm(r.y) + norm(r.z) + norm(r.x);
    EXPECT_LT(r.dualResidual, 1e-7 * scale) << what << ": ||Px + q + A'y + z|| relative to the data";
    EXPECT_LT(r.primalResidual, 1e-8 * (1.0 + norm(r.x))) << what << ": largest violation of a limit";
    EXPECT_LT(r.dualityGap, 1e-7 * (1.0 + std::fabs(r.objective))) << what << ": duality gap";
    // A x is recomputed from the problem as the test holds it, so that the sign check does not
    // rely on the solver's own residuals.
    std::vector<double> Ax(static_cast<size_t>(p.rows()), 0.0);
    for (int j = 0; j < p.variables(); ++j)
        for (int e = p.A.colStart[static_cast<size_t>(j)]; e < p.A.colStart[static_cast<size_t>(j) + 1]; ++e)
            Ax[static_cast<size_t>(p.A.rowIndex[static_cast<size_t>(e)])] += p.A.values[static_cast<size_t>(e)] * r.x[static_cast<size_t>(j)];
    // Multipliers within tol of zero count as zero and prove nothing about a side. In the
    // hand-made problem the row has multiplier 1/2 > tol, so its value x1 + x2 has to sit at the
    // upper limit 1.
    auto checkSign = [&](double mult, double v, double lo, double up, const std::string& at) {
        // y > 0 only at an active upper side, y < 0 only at an active lower one
        const double tol = 1e-6 * scale;
        if (mult > tol) {
            EXPECT_NEAR(v, up, 1e-6 * (1.0 + std::fabs(up))) << what << ": multiplier " << mult << " on an inactive upper side at " << at;
        }
        if (mult < -tol) {
            EXPECT_NEAR(v, lo, 1e-6 * (1.0 + std::fabs(lo))) << what << ": multiplier " << mult << " on an inactive lower side at " << at;
        }
    };
    for (int i = 0; i < p.rows(); ++i) checkSign(r.y[static_cast<size_t>(i)], Ax[static_cast<size_t>(i)], p.l[static_cast<size_t>(i)], p.u[static_cast<size_t>(i)], "row " + std::to_string(i));
    for (int j = 0; j < p.variables(); ++j) checkSign(r.z[static_cast<size_t>(j)], r.x[static_cast<size_t>(j)], p.lb[static_cast<size_t>(j)], p.ub[static_cast<size_t>(j)], "bound " + std::to_string(j));
}

// A primal infeasibility certificate in the problem's units: A'y + z ~ 0
// and the support value sum u y+ - l y- (+ bounds) clearly negative.
void expectPrimalCertificate(const QpProblem& p, const QpResult& r, const std::string& what)
{
    // The certificate is a proof by contradiction. Every feasible x gives (A'y + z)'x <= h, where
    // h is the support value. If A'y + z vanishes and h is negative, this reads 0 <= h < 0, so no
    // feasible x exists.
    ASSERT_EQ(r.status, QpStatus::primalInfeasible) << what << ": expected primal_infeasible, got " << qpStatusName(r.status);
    ASSERT_EQ(r.certificateY.size(), static_cast<size_t>(p.rows()));
    ASSERT_EQ(r.certificateZ.size(), static_cast<size_t>(p.variables()));
    // g starts as z and the loop adds A'y column by column, so it ends as the vector that has to
    // vanish.
    std::vector<double> g(r.certificateZ);
    double h = 0.0;
    // A positive multiplier is paired with the upper limit, a negative one with the lower. Zero is
    // treated apart because 0 * inf is NaN and would spoil the sum for each open side. Example: x
    // >= 1 and x <= -1 with y = (-1, 1) give h = -1 * 1 + 1 * (-1) = -2.
    auto support = [](double y, double lo, double up) { return y > 0 ? y * up : y < 0 ? y * lo : 0.0; };
    for (int j = 0; j < p.variables(); ++j) {
        for (int e = p.A.colStart[static_cast<size_t>(j)]; e < p.A.colStart[static_cast<size_t>(j) + 1]; ++e)
            g[static_cast<size_t>(j)] += p.A.values[static_cast<size_t>(e)] * r.certificateY[static_cast<size_t>(p.A.rowIndex[static_cast<size_t>(e)])];
        h += support(r.certificateZ[static_cast<size_t>(j)], p.lb[static_cast<size_t>(j)], p.ub[static_cast<size_t>(j)]);
    }
    for (int i = 0; i < p.rows(); ++i) h += support(r.certificateY[static_cast<size_t>(i)], p.l[static_cast<size_t>(i)], p.u[static_cast<size_t>(i)]);
    EXPECT_TRUE(std::isfinite(h)) << what << ": a multiplier on a side without a limit";
    EXPECT_LT(h, 0.0) << what << ": support value of the certificate must be negative";
    // A certificate may be multiplied by a positive number and stays one, so the size of g means
    // nothing by itself and is measured against |h|.
    EXPECT_LT(norm(g), 1e-6 * std::fabs(h)) << what << ": A'y + z must vanish against the support value";
    EXPECT_LE(r.iterations, 50) << what << ": detected within 50 iterations";
}

// A dual infeasibility certificate: q'v < 0, P v ~ 0 and v inside the
// recession cone of every limit.
void expectDualCertificate(const QpProblem& p, const QpResult& r, const std::string& what)
{
    // v is a direction along which the objective falls without end. From a feasible x, the point x
    // + s v stays feasible for all s >= 0, and with P v = 0 the objective changes by s q'v, which
    // goes to minus infinity.
    ASSERT_EQ(r.status, QpStatus::dualInfeasible) << what << ": expected dual_infeasible, got " << qpStatusName(r.status);
    const std::vector<double>& v = r.certificateX;
    ASSERT_EQ(v.size(), static_cast<size_t>(p.variables()));
    double qv = 0.0;
    for (size_t j = 0; j < v.size(); ++j) qv += p.q[j] * v[j];
    EXPECT_LT(qv, 0.0) << what << ": q'v must be negative";
    std::vector<double> Pv(v.size(), 0.0), Av(static_cast<size_t>(p.rows()), 0.0);
    for (int j = 0; j < p.variables(); ++j)
        for (int e = p.P.colStart[static_cast<size_t>(j)]; e < p.P.colStart[static_cast<size_t>(j) + 1]; ++e) {
            // P holds its upper triangle only, so an entry off the diagonal stands for two entries
            // of the full matrix and contributes to both products. A diagonal entry is added once;
            // without the test i != j it would count double.
            const int i = p.P.rowIndex[static_cast<size_t>(e)];
            Pv[static_cast<size_t>(i)] += p.P.values[static_cast<size_t>(e)] * v[static_cast<size_t>(j)];
            if (i != j) Pv[static_cast<size_t>(j)] += p.P.values[static_cast<size_t>(e)] * v[static_cast<size_t>(i)];
        }
    for (int j = 0; j < p.variables(); ++j)
        for (int e = p.A.colStart[static_cast<size_t>(j)]; e < p.A.colStart[static_cast<size_t>(j) + 1]; ++e)
            Av[static_cast<size_t>(p.A.rowIndex[static_cast<size_t>(e)])] += p.A.values[static_cast<size_t>(e)] * v[static_cast<size_t>(j)];
    // Like the other certificate, v has no fixed length, so the quantities that have to vanish are
    // compared with |q'v|.
    const double tol = 1e-6 * std::fabs(qv);
    EXPECT_LT(norm(Pv), tol) << what << ": P v must vanish";
    for (int i = 0; i < p.rows(); ++i) {
        // A limit of magnitude 1e20 or more is no limit and puts no condition on the direction. A
        // finite upper side forbids A_i v > 0, a finite lower side forbids A_i v < 0, and an
        // equality row therefore needs A_i v = 0 up to tol.
        if (p.u[static_cast<size_t>(i)] < 1e20) {
            EXPECT_LT(Av[static_cast<size_t>(i)], tol) << what << ": row " << i << " upper side";
        }
        if (p.l[static_cast<size_t>(i)] > -1e20) {
            EXPECT_GT(Av[static_cast<size_t>(i)], -tol) << what << ": row " << i << " lower side";
        }
    }
    for (int j = 0; j < p.variables(); ++j) {
        if (p.ub[static_cast<size_t>(j)] < 1e20) {
            EXPECT_LT(v[static_cast<size_t>(j)], tol) << what << ": bound " << j;
        }
        if (p.lb[static_cast<size_t>(j)] > -1e20) {
            EXPECT_GT(v[static_cast<size_t>(j)], -tol) << what << ": bound " << j;
        }
    }
    EXPECT_LE(r.iterations, 50) << what << ": detected within 50 iterations";
}

// The solver is new at each call, so nothing from an earlier solve can influence the result. The
// tests use this as the reference for solvers that were updated.
QpResult solveOnce(const QpProblem& p, QpSettings s = QpSettings())
{
    QpSolver solver;
    solver.setup(p, s);
    return solver.solve();
}

// The core's certificate comes from a solve without presolve; with presolve
// the verdict must be the same, found by the presolve (at once, the row or
// column named) or by the core (with a certificate of the problem itself).
QpResult solveBothWays(const QpProblem& p)
{
    QpSettings off;
    off.presolve = false;
    const QpResult on = solveOnce(p);
    EXPECT_EQ(on.status, QpStatus::primalInfeasible) << "with presolve: expected primal_infeasible, got "
                                                     << qpStatusName(on.status);
    // An empty certificate is the sign that the core did not produce the verdict. Then the
    // presolve has to have recorded its finding; otherwise the certificate is checked like any
    // other.
    if (on.certificateY.empty()) {
        EXPECT_EQ(on.presolve.outcome, "infeasible") << "no certificate, so the presolve must have found it";
        EXPECT_EQ(on.iterations, 0) << "found by the presolve: no iteration";
        EXPECT_TRUE(on.presolve.finding.find("row") != std::string::npos ||
                    on.presolve.finding.find("column") != std::string::npos)
            << "the finding names the row or column: " << on.presolve.finding;
    } else {
        expectPrimalCertificate(p, on, "with presolve");
    }
    // The caller gets the result of the run without presolve, which has to carry a certificate.
    // The run with presolve has been checked above and is dropped.
    return solveOnce(p, off);
}

// min 1/2 x'x - x1 - x2 s.t. x1 + x2 <= 1, 0 <= x <= 10: x = (1/2, 1/2),
// y = 1/2 on the row.
QpProblem handMade()
{
    // Without the row the minimum is at (1, 1), whose sum 2 breaks the limit 1, so the row is
    // active. By symmetry x = (1/2, 1/2), and stationarity x1 - 1 + y = 0 gives y = 1/2.
    QpProblem p;
    p.P = fromDense(2, 2, {1, 0, 0, 1}, true);
    p.q = {-1, -1};
    p.A = fromDense(1, 2, {1, 1});
    p.l = {-inf};
    p.u = {1};
    p.lb = {0, 0};
    p.ub = {10, 10};
    return p;
}

} // namespace

TEST(QpSolver, HandMadeProblemHasItsKnownSolution)
{
    const QpProblem p = handMade();
    const QpResult r = solveOnce(p);
    expectOptimal(p, r, "hand-made");
    EXPECT_NEAR(r.x[0], 0.5, 1e-9);
    EXPECT_NEAR(r.x[1], 0.5, 1e-9);
    EXPECT_NEAR(r.y[0], 0.5, 1e-8) << "multiplier of the active upper side, positive";
    // 1/2 x'x = 1/2 (1/4 + 1/4) = 1/4 and -x1 - x2 = -1, together -0.75.
    EXPECT_NEAR(r.objective, -0.75, 1e-9);
    EXPECT_GE(r.setupSeconds, 0.0);
    EXPECT_GT(r.solveSeconds, 0.0);
}

TEST(QpSolver, RandomProblemsOfSeveralShapesMeetTheOptimalityConditions)
{
    struct Shape { int n, m, rank; };
    // The shapes cover more rows than variables and fewer, a singular P (rank 4 of 30) and a
    // linear program (rank 0). The first has 3 rows and so no equality, since every fourth row is
    // one.
    const Shape shapes[] = {{5, 3, 5}, {12, 20, 12}, {30, 10, 4}, {40, 60, 40}, {8, 1, 0}};
    unsigned seed = 1;
    for (const Shape& s : shapes) {
        const QpProblem p = randomProblem(s.n, s.m, s.rank, seed++);
        expectOptimal(p, solveOnce(p), "n=" + std::to_string(s.n) + " m=" + std::to_string(s.m) +
                                           " rank=" + std::to_string(s.rank));
    }
}

TEST(QpSolver, InfiniteAnd1e20LimitsMeanNoLimit)
{
    // The same problem with its open sides given as +-inf, as +-1e20, as
    // +-1e25, and with those rows and bounds left out altogether.
    for (unsigned seed : {3u, 4u}) {
        // One seed gives the same numbers in all three problems; only the value written on the
        // open sides differs.
        const QpProblem withInf = randomProblem(15, 12, 15, seed, inf);
        const QpProblem with1e20 = randomProblem(15, 12, 15, seed, 1e20);
        const QpProblem with1e25 = randomProblem(15, 12, 15, seed, 1e25);
        const QpResult a = solveOnce(withInf), b = solveOnce(with1e20), c = solveOnce(with1e25);
        expectOptimal(withInf, a, "inf");
        expectOptimal(with1e20, b, "1e20");
        expectOptimal(with1e25, c, "1e25");
        // 1e-12 is far tighter than the optimality checks above. Agreement to this level needs the
        // three notations to lead to the same computation, not just to solutions of similar
        // accuracy.
        for (size_t j = 0; j < a.x.size(); ++j) {
            EXPECT_NEAR(a.x[j], b.x[j], 1e-12 * (1 + std::fabs(a.x[j]))) << "inf and 1e20 give one problem";
            EXPECT_NEAR(a.x[j], c.x[j], 1e-12 * (1 + std::fabs(a.x[j]))) << "inf and 1e25 give one problem";
        }
    }
    // A single open bound: min (x - 3)^2 / 2 with x <= 1e20 only.
    QpProblem p;
    p.P = fromDense(1, 1, {1}, true);
    p.q = {-3};
    p.A = fromDense(0, 1, {});
    // Both sides are open, one written as -1e20 and one as inf, and there are no rows.
    // Stationarity x - 3 = 0 alone then fixes x = 3.
    p.lb = {-1e20};
    p.ub = {inf};
    const QpResult r = solveOnce(p);
    expectOptimal(p, r, "unconstrained");
    EXPECT_NEAR(r.x[0], 3.0, 1e-9);
}

TEST(QpSolver, UpperTriangleAndFullHessianGiveOneAnswer)
{
    const int n = 10;
    QpProblem p = randomProblem(n, 8, n, 11);
    // P in full from the upper triangle
    std::vector<double> dense(static_cast<size_t>(n * n), 0.0);
    for (int j = 0; j < n; ++j)
        for (int e = p.P.colStart[static_cast<size_t>(j)]; e < p.P.colStart[static_cast<size_t>(j) + 1]; ++e) {
            const int i = p.P.rowIndex[static_cast<size_t>(e)];
            // Each stored entry is written to (i, j) and (j, i), so dense is symmetric to the last
            // digit; on the diagonal the two are the same place.
            dense[static_cast<size_t>(i * n + j)] = dense[static_cast<size_t>(j * n + i)] = p.P.values[static_cast<size_t>(e)];
        }
    const CscMatrix full = fromDense(n, n, dense);
    QpProblem q = p;
    q.P = hessianUpperTriangle(full, HessianStorage::full);
    const QpResult a = solveOnce(p), b = solveOnce(q);
    expectOptimal(p, a, "upper");
    for (size_t j = 0; j < a.x.size(); ++j) EXPECT_NEAR(a.x[j], b.x[j], 1e-13 * (1 + std::fabs(a.x[j])));

    // The full matrix handed over as if it were the upper triangle is refused.
    QpProblem wrong = p;
    // The full matrix also has entries below the diagonal. Reading it as an upper triangle would
    // count the off-diagonal entries twice, so setup has to refuse it.
    wrong.P = full;
    QpSolver s;
    EXPECT_THROW(s.setup(wrong), std::invalid_argument);
    // A full P that is not symmetric is refused.
    std::vector<double> skew = dense;
    // Index 1 is entry (0, 1). Its mirror (1, 0) at index n keeps the old value, so the two differ
    // by 0.5.
    skew[1] += 0.5;
    try {
        hessianUpperTriangle(fromDense(n, n, skew), HessianStorage::full);
        ADD_FAILURE() << "expected a refusal of an unsymmetric full P";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("not symmetric"), std::string::npos) << e.what();
    }
}

TEST(QpSolver, BuildersFromRowsColumnsAndSparseMatrixAgree)
{
    // [1 0 2; 0 3 0] in compressed rows and columns
    const int rs[] = {0, 2, 3}, cols[] = {0, 2, 1};
    // Row by row the values are 1, 2 | 3, and column by column 1 | 3 | 2. The order differs
    // between the two inputs, so a builder that copied the values without reordering them would
    // fail the comparison.
    const double rv[] = {1, 2, 3};
    const int cs[] = {0, 1, 2, 3}, rows[] = {0, 1, 0};
    const double cv[] = {1, 3, 2};
    const CscMatrix a = cscFromCompressedRows(2, 3, rs, cols, rv, "A");
    const CscMatrix b = cscFromCompressedColumns(2, 3, cs, rows, cv, "A");
    const CscMatrix c = cscFromSparseMatrix(SparseMatrix<double>::fromCompressedRows(2, 3, rs, cols, rv));
    for (const CscMatrix* m : {&b, &c}) {
        EXPECT_EQ(a.colStart, m->colStart);
        EXPECT_EQ(a.rowIndex, m->rowIndex);
        EXPECT_EQ(a.values, m->values);
    }
    // Row 0 now lists column 2 before column 0. The next array keeps the order but names column 3,
    // where only 0 to 2 exist. Each input breaks one rule, so each refusal has one cause.
    const int unsorted[] = {2, 0, 1};
    EXPECT_THROW(cscFromCompressedRows(2, 3, rs, unsorted, rv, "A"), std::invalid_argument);
    const int outOfRange[] = {0, 3, 1};
    EXPECT_THROW(cscFromCompressedRows(2, 3, rs, outOfRange, rv, "A"), std::invalid_argument);
    const double nan[] = {1, std::nan(""), 3};
    EXPECT_THROW(cscFromCompressedColumns(2, 3, cs, rows, nan, "A"), std::invalid_argument);
}

TEST(QpSolver, UpdatesGiveWhatAFreshSetupGives)
{
    for (unsigned seed : {21u, 22u, 23u}) {
        const QpProblem p = randomProblem(20, 15, 20, seed);
        // Only the costs q and c0 of this second problem survive. Its matrices and limits are
        // replaced below by variations of those of p, because the value updates require the
        // pattern the solver was set up with.
        QpProblem changed = randomProblem(20, 15, 20, seed + 100);
        // same patterns as p, new numbers
        changed.P.colStart = p.P.colStart;
        changed.P.rowIndex = p.P.rowIndex;
        changed.P.values = p.P.values;
        // A positive factor keeps P positive semidefinite. Changing the entries one by one could
        // make it non-convex, which the solver refuses.
        for (double& v : changed.P.values) v *= 1.5;
        changed.A = p.A;
        // The factors lie between 0.9 and 1.1, so no entry becomes zero or changes sign and the
        // pattern of A is unchanged.
        for (size_t k = 0; k < changed.A.values.size(); ++k) changed.A.values[k] *= 1.0 + 0.1 * std::sin(static_cast<double>(k));
        // limits that keep p's open sides open
        changed.l = p.l;
        changed.u = p.u;
        changed.lb = p.lb;
        changed.ub = p.ub;
        // Open sides stay open and ranges get wider. An equality row would be turned into a range
        // by the two shifts, so its upper side is set back to the lower one: 1 = 1 becomes 0.7 and
        // 1.2, then 0.7 and 0.7.
        for (size_t i = 0; i < changed.l.size(); ++i) {
            if (std::isfinite(changed.l[i])) changed.l[i] -= 0.3;
            if (std::isfinite(changed.u[i])) changed.u[i] += 0.2;
            if (p.l[i] == p.u[i]) changed.u[i] = changed.l[i];
        }

        for (bool warm : {false, true}) {
            QpSettings settings;
            settings.warmStart = warm;
            QpSolver solver;
            solver.setup(p, settings);
            // This solve comes before the updates on purpose: it leaves the solver with a previous
            // solution, which the warm start can use and the cold start has to ignore.
            expectOptimal(p, solver.solve(), "before the update");
            solver.updateLinearCost(changed.q, changed.c0);
            solver.updateRowBounds(changed.l, changed.u);
            solver.updateVariableBounds(changed.lb, changed.ub);
            solver.updateHessianValues(changed.P.values);
            solver.updateConstraints(changed.A);
            const QpResult updated = solver.solve();
            const QpResult fresh = solveOnce(changed);
            expectOptimal(changed, updated, warm ? "updated, warm start" : "updated");
            expectOptimal(changed, fresh, "fresh");
            // The two solves stop at different iterates, so they agree to about the solver's
            // tolerance and not digit for digit.
            for (size_t j = 0; j < fresh.x.size(); ++j)
                EXPECT_NEAR(updated.x[j], fresh.x[j], 1e-7 * (1 + std::fabs(fresh.x[j])))
                    << "seed " << seed << (warm ? " warm" : " cold") << ": x[" << j << "]";
            EXPECT_NEAR(updated.objective, fresh.objective, 1e-8 * (1 + std::fabs(fresh.objective)));
        }
    }
}

// One solver updated again and again gives, at every step, exactly what a
// solver set up on the first problem and updated once to that step gives
// (the objective scale is fixed at setup, so that is the solve to match
// digit for digit), and what a fresh setup of the step's problem gives up
// to the tolerances. Nothing kept from one solve to the next (the core's
// vectors, the presolve's findings, the Newton system) may leak into the
// next one: the steps include new costs and limits, an infeasible step, a
// run cut short by an iteration limit, a side opened, and the way back.
TEST(QpSolver, ASequenceOfUpdatesGivesWhatFreshSetupsGive)
{
    for (bool presolve : {true, false}) {
        const QpProblem p = randomProblem(24, 18, 24, 61);
        QpSettings settings;
        settings.presolve = presolve;
        QpSolver solver;
        solver.setup(p, settings);
        std::mt19937 gen(62);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        // current is the problem of the last completed step. Some steps build on it, so changes
        // add up; others return to p.
        QpProblem current = p;
        auto step = [&](const QpProblem& next, const QpSettings& s, const std::string& what) {
            SCOPED_TRACE(std::string(presolve ? "presolve on: " : "presolve off: ") + what);
            // Both solvers get the same calls in the same order. The comparison below then differs
            // in one thing only, the solves that went before in the long-lived solver.
            auto update = [&next, &s](QpSolver& to) {
                to.updateSettings(s);
                to.updateLinearCost(next.q, next.c0);
                to.updateRowBounds(next.l, next.u);
                to.updateVariableBounds(next.lb, next.ub);
            };
            update(solver);
            const QpResult updated = solver.solve();
            // The reference is set up on p, not on next, because the objective scale is fixed at
            // setup. Setting it up on next could change the scale and with it the last digits.
            QpSolver once;
            once.setup(p, settings);
            update(once);
            const QpResult reference = once.solve();
            EXPECT_EQ(updated.status, reference.status) << "expected the status after one update";
            EXPECT_EQ(updated.iterations, reference.iterations) << "expected the iterations after one update";
            EXPECT_EQ(updated.x, reference.x) << "expected the point after one update, digit for digit";
            EXPECT_EQ(updated.y, reference.y);
            EXPECT_EQ(updated.z, reference.z);
            EXPECT_EQ(updated.certificateY, reference.certificateY);
            EXPECT_EQ(updated.certificateZ, reference.certificateZ);

            QpSettings freshSettings = s;
            freshSettings.presolve = presolve;
            const QpResult fresh = solveOnce(next, freshSettings);
            ASSERT_EQ(updated.status, fresh.status) << "expected the status of a fresh setup, "
                                                    << qpStatusName(fresh.status);
            // Points are compared with the fresh setup only at an optimum. A run stopped by the
            // iteration limit ends wherever it happens to be, and that depends on the scale, which
            // may differ here.
            if (fresh.status == QpStatus::optimal) {
                for (size_t j = 0; j < fresh.x.size(); ++j)
                    EXPECT_NEAR(updated.x[j], fresh.x[j], 1e-6 * (1 + std::fabs(fresh.x[j])))
                        << "x[" << j << "] of a fresh setup";
                EXPECT_NEAR(updated.objective, fresh.objective, 1e-8 * (1 + std::fabs(fresh.objective)));
            }
            current = next;
        };
        step(p, settings, "as set up");
        for (int k = 0; k < 4; ++k) {
            QpProblem next = current;
            for (double& v : next.q) v += 0.5 * u(gen);
            for (size_t i = 0; i < next.l.size(); ++i) {
                // Both sides of a row move by one shift, so its width stays the same and an
                // equality remains an equality.
                const double shift = 0.05 * u(gen);
                if (std::isfinite(next.l[i])) next.l[i] += shift;
                if (std::isfinite(next.u[i])) next.u[i] += shift;
            }
            step(next, settings, "new costs and row limits " + std::to_string(k));
        }
        {
            QpProblem next = current;
            // The reach computed next is finite only if each variable in the row has two finite
            // bounds, so open bounds are closed at -3 and 3 first.
            for (size_t j = 0; j < next.lb.size(); ++j) {
                if (!std::isfinite(next.lb[j])) next.lb[j] = -3.0;
                if (!std::isfinite(next.ub[j])) next.ub[j] = 3.0;
            }
            // reach is the largest value row 0 takes over the box. Each term takes the better of
            // its two bounds: a coefficient of 2 on [-3, 3] adds max(-6, 6) = 6, one of -2 adds 6
            // as well.
            double reach = 0.0;
            for (int e = 0; e < next.A.colStart.back(); ++e) {
                if (next.A.rowIndex[static_cast<size_t>(e)] != 0) continue;
                int j = 0;
                while (next.A.colStart[static_cast<size_t>(j) + 1] <= e) ++j;
                const double a = next.A.values[static_cast<size_t>(e)];
                reach += std::max(a * next.lb[static_cast<size_t>(j)], a * next.ub[static_cast<size_t>(j)]);
            }
            // The whole range of the row now lies beyond its reach, by 1 at the lower limit. No
            // point of the box can meet it, whatever the other rows say.
            next.l[0] = reach + 1.0;
            next.u[0] = reach + 2.0;
            step(next, settings, "the first row out of reach: infeasible");
        }
        // The step after an infeasible one shows whether a certificate or a finding of the
        // presolve is left behind. The closed bounds also open again here.
        step(p, settings, "back to the first problem");
        {
            QpSettings cut = settings;
            // The limit is part of this step's settings only. The next step passes the original
            // settings again through updateSettings, which has to lift it.
            cut.maxIterations = 3;
            QpProblem next = p;
            for (double& v : next.q) v *= -1.0;
            step(next, cut, "an iteration limit of 3");
        }
        {
            QpProblem next = p;
            next.u[0] = inf;
            if (p.l[0] == p.u[0]) next.l[0] -= 1.0;
            step(next, settings, "a side opened");
        }
        step(p, settings, "back again");
    }
}

TEST(QpSolver, OpeningOrClosingASideRebuildsAndStillSolves)
{
    const QpProblem p = randomProblem(10, 6, 10, 31);
    QpSolver solver;
    solver.setup(p);
    QpProblem q = p;
    // Row 0 had two finite sides and keeps only the lower one. Together with the new bound on
    // variable 1, the set of finite sides differs from the one known at setup, so new numbers in
    // the old structure are not enough.
    q.u[0] = inf;  // an open side
    q.ub[1] = 5.0;  // a free variable gets an upper bound
    solver.updateRowBounds(q.l, q.u);
    solver.updateVariableBounds(q.lb, q.ub);
    const QpResult r = solver.solve();
    expectOptimal(q, r, "after the pattern of the limits changed");
    const QpResult fresh = solveOnce(q);
    for (size_t j = 0; j < r.x.size(); ++j) EXPECT_NEAR(r.x[j], fresh.x[j], 1e-7 * (1 + std::fabs(fresh.x[j])));
}

TEST(QpSolver, UnboundedLinearProgramIsDualInfeasible)
{
    // min -x, x >= 0
    QpProblem p;
    // The zero is not stored, so P has no entries at all. The direction v = 1 respects x >= 0 and
    // lowers the cost by 1 per unit; v has to be positive, since the lower bound forbids the other
    // way.
    p.P = fromDense(1, 1, {0}, true);
    p.q = {-1};
    p.A = fromDense(0, 1, {});
    p.lb = {0};
    p.ub = {inf};
    const QpResult r = solveOnce(p);
    expectDualCertificate(p, r, "min -x, x >= 0");
    EXPECT_GT(r.certificateX[0], 0.0);
}

TEST(QpSolver, UnboundedProblemsOfSeveralShapesAreDetected)
{
    // A random feasible problem with a direction v of unbounded descent:
    // P v = 0 (P = M'M with M v = 0), A v <= 0 on finite upper sides, q'v < 0.
    for (unsigned seed : {41u, 42u, 43u}) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        // The seeds 41, 42 and 43 leave 2, 0 and 1 modulo 3 and so give n = 16, 6 and 11.
        const int n = 6 + static_cast<int>(seed % 3) * 5, m = n;
        std::vector<double> v(static_cast<size_t>(n));
        // Entries of at least 0.1 make v point away from all lower bounds. With the upper bounds
        // open, the variable bounds then never stop the movement along v.
        for (double& e : v) e = std::fabs(u(gen)) + 0.1;  // v > 0
        // M: rows orthogonal to v
        const int rank = n / 2;
        std::vector<double> M(static_cast<size_t>(rank * n)), P(static_cast<size_t>(n * n), 0.0);
        double vv = 0.0;
        for (double e : v) vv += e * e;
        // Subtracting the projection on v makes each row of M orthogonal to it: M_k v = mv - mv /
        // vv * vv = 0. Hence P v = M'(M v) = 0 up to rounding, and the quadratic term cannot stop
        // the descent.
        for (int k = 0; k < rank; ++k) {
            double mv = 0.0;
            for (int j = 0; j < n; ++j) mv += (M[static_cast<size_t>(k * n + j)] = u(gen)) * v[static_cast<size_t>(j)];
            for (int j = 0; j < n; ++j) M[static_cast<size_t>(k * n + j)] -= mv / vv * v[static_cast<size_t>(j)];
        }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < rank; ++k) P[static_cast<size_t>(i * n + j)] += M[static_cast<size_t>(k * n + i)] * M[static_cast<size_t>(k * n + j)];
        QpProblem p;
        p.P = fromDense(n, n, P, true);
        std::vector<double> A(static_cast<size_t>(m * n));
        for (double& e : A) e = u(gen);
        p.A = fromDense(m, n, A);
        // The finite limits are 1 above or -1 below, and the variable bounds are -1. The point x =
        // 0 meets them all, so the problem is feasible and can only fail by being unbounded.
        for (int i = 0; i < m; ++i) {
            double av = 0.0;
            for (int j = 0; j < n; ++j) av += A[static_cast<size_t>(i * n + j)] * v[static_cast<size_t>(j)];
            // the side that v moves away from keeps its limit, the other opens
            if (av <= 0) { p.l.push_back(-inf); p.u.push_back(1.0); }
            else { p.l.push_back(-1.0); p.u.push_back(inf); }
        }
        p.lb.assign(static_cast<size_t>(n), -1.0);
        p.ub.assign(static_cast<size_t>(n), inf);
        p.q.resize(static_cast<size_t>(n));
        double qv = 0.0;
        for (int j = 0; j < n; ++j) qv += (p.q[static_cast<size_t>(j)] = u(gen)) * v[static_cast<size_t>(j)];
        // Removing this multiple of v moves q'v from qv to qv - (qv + 0.5) = -0.5, whatever was
        // drawn. The descent along v therefore does not depend on the seed.
        for (int j = 0; j < n; ++j) p.q[static_cast<size_t>(j)] -= (qv + 0.5) / vv * v[static_cast<size_t>(j)];  // q'v = -0.5
        expectDualCertificate(p, solveOnce(p), "random unbounded, seed " + std::to_string(seed));
    }
}

TEST(QpSolver, InfeasibleProblemsOfSeveralShapesAreDetected)
{
    {  // x >= 1 and x <= -1 as two rows
        QpProblem p;
        p.P = fromDense(1, 1, {1}, true);
        p.q = {0};
        // Two rows hold the same variable, so the contradiction lies between rows and the variable
        // itself is free. y = (-1, 1) proves it, with A'y = 0 and support value -2.
        p.A = fromDense(2, 1, {1, 1});
        p.l = {1, -inf};
        p.u = {inf, -1};
        p.lb = {-inf};
        p.ub = {inf};
        expectPrimalCertificate(p, solveBothWays(p), "x >= 1, x <= -1");
    }
    {  // x1 + x2 = 3 with 0 <= x <= 1
        QpProblem p = handMade();
        // The assignment sets both sides to 3 and makes the row an equality. In the box [0, 1] x
        // [0, 1] the sum reaches 2 at most.
        p.l = p.u = {3};
        p.ub = {1, 1};
        expectPrimalCertificate(p, solveBothWays(p), "equality out of the box");
    }
    {  // x1 + x2 = 1, x1 - x2 = 3 (so x1 = 2) with x <= 1
        QpProblem p = handMade();
        // Adding the rows gives 2 x1 = 4, so x1 = 2 against its upper bound 1. No single row shows
        // this. y = (-1, -1) and z = (2, 0) give A'y + z = 0 and the support value -1 - 3 + 2 =
        // -2.
        p.A = fromDense(2, 2, {1, 1, 1, -1});
        p.l = p.u = {1, 3};
        p.lb = {-inf, -inf};
        p.ub = {1, inf};
        expectPrimalCertificate(p, solveBothWays(p), "equalities against a bound");
    }
    // Random feasible problems whose first row is pushed out of reach of
    // the box: its lower limit beyond the largest value A_0 x takes on it.
    for (unsigned seed : {51u, 52u, 53u}) {
        // The sizes are 12, 22 and 32. Rank 6 is below all of them, so P is singular and the
        // verdict has to come from the limits, not from the curvature.
        QpProblem p = randomProblem(12 + static_cast<int>(seed % 3) * 10, 9, 6, seed);
        for (size_t j = 0; j < p.lb.size(); ++j) {
            if (!std::isfinite(p.lb[j])) p.lb[j] = -2.0;
            if (!std::isfinite(p.ub[j])) p.ub[j] = 2.0;
        }
        double reach = 0.0;
        for (int e = 0; e < p.A.colStart.back(); ++e) {
            if (p.A.rowIndex[static_cast<size_t>(e)] != 0) continue;
            int j = 0;
            while (p.A.colStart[static_cast<size_t>(j) + 1] <= e) ++j;
            const double a = p.A.values[static_cast<size_t>(e)];
            // Each term takes the bound that makes it largest, so the sum bounds row 0 from above
            // over the box. The lower limit set below is 1 more than that.
            reach += std::max(a * p.lb[static_cast<size_t>(j)], a * p.ub[static_cast<size_t>(j)]);
        }
        p.l[0] = reach + 1.0;
        p.u[0] = inf;
        expectPrimalCertificate(p, solveBothWays(p), "random, row out of reach, seed " + std::to_string(seed));
    }
}

TEST(QpSolver, ZeroLimitsReturnAtOnceWithTheStartingPoint)
{
    const QpProblem p = randomProblem(8, 5, 8, 61);
    QpSettings s;
    s.presolve = false;  // postsolve would move the fixed columns off 0
    s.maxIterations = 0;
    QpResult r = solveOnce(p, s);
    EXPECT_EQ(r.status, QpStatus::iterationLimit);
    EXPECT_EQ(r.iterations, 0);
    // Exactly zero is expected: with no iteration done, the point returned is the starting one and
    // no step may have touched it.
    EXPECT_EQ(norm(r.x), 0.0) << "the core's starting point has x = 0";
    // The iteration limit goes back to its default so that the time limit is the only one that can
    // end the next run.
    s.maxIterations = QpSettings().maxIterations;
    s.timeLimit = 0.0;
    r = solveOnce(p, s);
    EXPECT_EQ(r.status, QpStatus::timeLimit);
    EXPECT_EQ(r.iterations, 0);
    EXPECT_EQ(norm(r.x), 0.0);
    // a limit of a few iterations ends with that status and that count
    s = QpSettings();
    s.maxIterations = 3;
    r = solveOnce(p, s);
    EXPECT_EQ(r.status, QpStatus::iterationLimit);
    EXPECT_EQ(r.iterations, 3);
    // the largest limit costs nothing up front
    s.maxIterations = std::numeric_limits<int>::max();
    expectOptimal(p, solveOnce(p, s), "no practical iteration limit");
}

TEST(QpSolver, ObserverSeesEveryIterationAndTheLogGoesToTheCallerOnly)
{
    const QpProblem p = randomProblem(10, 8, 10, 71);
    struct Seen { std::vector<int> iterations; std::vector<double> gaps; } seen;
    std::ostringstream log;
    QpSettings s;
    // The observer captures nothing and receives its state through the context pointer. seen has
    // to outlive the solve, since the solver holds only its address.
    s.observer = [](const QpIterationInfo& info, void* context) {
        Seen& v = *static_cast<Seen*>(context);
        v.iterations.push_back(info.iteration);
        v.gaps.push_back(info.relativeMu);
    };
    s.observerContext = &seen;
    s.printLevel = 2;
    s.logStream = &log;
    const QpResult r = solveOnce(p, s);
    expectOptimal(p, r, "observed");
    // The observer is called for the starting iterate, numbered 0, and after each iteration, hence
    // one more call than iterations. The loop below also rules out skipped and repeated numbers.
    ASSERT_EQ(seen.iterations.size(), static_cast<size_t>(r.iterations) + 1);
    for (size_t k = 0; k < seen.iterations.size(); ++k) EXPECT_EQ(seen.iterations[k], static_cast<int>(k));
    EXPECT_LT(seen.gaps.back(), 1e-6) << "the last iterate is nearly complementary";
    const std::string text = log.str();
    EXPECT_NE(text.find("Data Analysis"), std::string::npos);
    EXPECT_NE(text.find("Optimization successfully converged."), std::string::npos);
    EXPECT_NE(text.find("Total elapsed time"), std::string::npos);

    std::string viaCallback;
    // The stream is removed so that the callback is the only place the text can go. The callback
    // appends, so the log may arrive in several pieces.
    s.logStream = nullptr;
    s.logCallback = [](const char* t, void* c) { *static_cast<std::string*>(c) += t; };
    s.logContext = &viaCallback;
    s.observer = nullptr;
    solveOnce(p, s);
    EXPECT_NE(viaCallback.find("Optimization successfully converged."), std::string::npos);
}

TEST(QpSolver, BadInputIsRefusedNamingTheArgumentBeforeAnythingChanges)
{
    const QpProblem good = randomProblem(6, 4, 6, 81);
    // Each case holds a function that spoils one thing in a valid problem and the argument the
    // message has to name. Where two limits contradict each other, the name is the pair, such as
    // "l, u".
    struct Case { const char* name; void (*spoil)(QpProblem&); const char* argument; };
    // The cases rely on the layout of randomProblem. Row 3 is its equality row, P.values[0] is
    // P(0, 0), and column 1 of P holds rows 0 and 1, which become 1 and 2 and so reach below the
    // diagonal.
    const Case cases[] = {
        {"q too short", [](QpProblem& p) { p.q.pop_back(); }, "q"},
        {"NaN in q", [](QpProblem& p) { p.q[1] = std::nan(""); }, "q"},
        {"NaN in P", [](QpProblem& p) { p.P.values[0] = std::nan(""); }, "P"},
        {"inf in A", [](QpProblem& p) { p.A.values[0] = inf; }, "A"},
        {"NaN in l", [](QpProblem& p) { p.l[0] = std::nan(""); }, "l"},
        {"l > u", [](QpProblem& p) { p.l[0] = p.u[0] + 1; }, "l, u"},
        {"lb > ub", [](QpProblem& p) { p.lb[0] = p.ub[0] + 1; }, "lb, ub"},
        {"u too long", [](QpProblem& p) { p.u.push_back(1); }, "u"},
        {"unsorted A", [](QpProblem& p) { std::swap(p.A.rowIndex[0], p.A.rowIndex[1]); }, "A"},
        {"A index out of range", [](QpProblem& p) { p.A.rowIndex[0] = 99; }, "A"},
        {"P below the diagonal", [](QpProblem& p) { p.P.rowIndex[p.P.colStart[1]] = 1; p.P.rowIndex[p.P.colStart[1] + 1] = 2; }, "P"},
        {"equality at 1e20", [](QpProblem& p) { p.l[3] = p.u[3] = 1e21; }, "l, u"},
        {"lower side at +1e25", [](QpProblem& p) { p.lb[0] = 1e25; p.ub[0] = inf; }, "lb"},
        {"upper side at -inf", [](QpProblem& p) { p.u[1] = -inf; p.l[1] = -inf; }, "l, u"},
        {"non-convex P", [](QpProblem& p) { p.P.values[0] = -5; }, "P"},
        {"no variables", [](QpProblem& p) { p = QpProblem(); p.A.colStart = {0}; p.P.colStart = {0}; }, "A"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the valid problem, so the faults do not pile up.
        QpProblem bad = good;
        c.spoil(bad);
        QpSolver solver;
        try {
            solver.setup(bad);
            ADD_FAILURE() << c.name << ": expected std::invalid_argument";
        } catch (const std::invalid_argument& e) {
            // The name is searched with its colons, as in ": l:". A bare "l" or "u" would be found
            // in almost any message.
            EXPECT_NE(std::string(e.what()).find(std::string(": ") + c.argument + ":"), std::string::npos)
                << c.name << ": the message should name " << c.argument << ": " << e.what();
        }
    }

    // A failed update leaves the solver as it was.
    QpSolver solver;
    solver.setup(good);
    const QpResult before = solver.solve();
    std::vector<double> l = good.l, u = good.u;
    // The four updates below fail for different reasons: crossed limits, a wrong length, a P that
    // is no longer convex because P(0, 0) = -100, and a pattern of A other than the one set up.
    l[0] = u[0] + 1.0;
    EXPECT_THROW(solver.updateRowBounds(l, u), std::invalid_argument);
    std::vector<double> q = good.q;
    q.push_back(0.0);
    EXPECT_THROW(solver.updateLinearCost(q), std::invalid_argument);
    std::vector<double> pv = good.P.values;
    pv[0] = -100.0;
    EXPECT_THROW(solver.updateHessianValues(pv), std::invalid_argument);
    CscMatrix otherPattern = good.A;
    // The first entry moves to another row while the number of entries stays the same, so a check
    // of the sizes alone would not notice it.
    otherPattern.rowIndex[0] = otherPattern.rowIndex[0] == 0 ? 1 : 0;
    EXPECT_THROW(solver.updateConstraints(otherPattern), std::invalid_argument);
    const QpResult after = solver.solve();
    // Exact equality is meant: a refused update that had already stored part of its data would
    // show in the digits.
    EXPECT_EQ(before.x, after.x) << "the solver's problem must be untouched by refused updates";
    EXPECT_THROW(QpSolver().solve(), std::logic_error) << "solve before setup";
}

TEST(QpSolver, CopiesSolveByThemselves)
{
    const QpProblem p = randomProblem(10, 7, 10, 91);
    QpSolver a;
    a.setup(p);
    // The copy is made after setup and before any solve, so both solvers hold the full problem and
    // neither has a solution yet. The update then goes to the copy alone.
    QpSolver b(a);
    std::vector<double> q = p.q;
    for (double& v : q) v += 1.0;
    b.updateLinearCost(q);
    const QpResult ra = a.solve();
    // The original is solved after the copy's update and is still checked against p, which would
    // fail if the two shared their costs.
    const QpResult rb = b.solve();
    expectOptimal(p, ra, "original");
    EXPECT_NE(ra.x, rb.x) << "the copy's update must not reach the original";
}
