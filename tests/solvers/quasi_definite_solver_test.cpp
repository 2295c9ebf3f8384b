// QuasiDefiniteSolver: LDL' of symmetric quasi-definite matrices of several
// shapes, judged by the backward error after refinement, against a dense
// solve where the system is nonsingular, and by refactorization with new
// values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "containers/xmsg.h"
#include "solvers/QuasiDefiniteSolver.h"
#include "support/newton_kkt.h"

using QoMathLA::QuasiDefiniteSolver;

namespace {

const double eps = std::numeric_limits<double>::epsilon();

// A symmetric matrix by its upper triangle, every diagonal entry stored.
struct Upper {
    int n = 0;
    std::map<std::pair<int, int>, double> e;
    std::vector<signed char> sign;
    std::vector<int> start, col;
    std::vector<double> val;

    explicit Upper(int order) : n(order), sign(order, 1)
    {
        for (int i = 0; i < n; ++i) e[{i, i}] = 0.0;
    }
    void add(int i, int j, double v) { e[{std::min(i, j), std::max(i, j)}] += v; }
    void compress()
    {
        start.assign(n + 1, 0);
        col.clear();
        val.clear();
        for (const auto& x : e) {
            ++start[x.first.first + 1];
            col.push_back(x.first.second);
            val.push_back(x.second);
        }
        for (int i = 0; i < n; ++i) start[i + 1] += start[i];
    }
    std::vector<double> dense() const
    {
        std::vector<double> a(static_cast<size_t>(n) * n, 0.0);
        for (const auto& x : e) {
            a[x.first.first * n + x.first.second] = x.second;
            a[x.first.second * n + x.first.first] = x.second;
        }
        return a;
    }
    QuasiDefiniteSolver solver() const
    {
        return QuasiDefiniteSolver(n, start.data(), col.data(), sign.data());
    }
};

// KKT matrix [H A'; A -G]: H = M'M + diag(h) (n x n, M with a few random
// entries per row), A m x n random sparse, G = diag(g) with g[i] = 0 on the
// first meq rows.
Upper kkt(int n, int m, int meq, double hMin, double hMax, double gMin, double gMax,
          unsigned seed, int perRow = 3)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0), e01(0.0, 1.0);
    std::uniform_int_distribution<int> pick(0, n - 1);
    auto spread = [&](double lo, double hi) {
        return lo * std::pow(hi / lo, e01(rng));
    };
    Upper k(n + m);
    for (int r = 0; r < n / 2; ++r) {
        std::map<int, double> row;
        for (int t = 0; t < perRow; ++t) row[pick(rng)] = u(rng);
        for (const auto& a : row)
            for (const auto& b : row)
                if (a.first <= b.first) k.add(a.first, b.first, a.second * b.second);
    }
    for (int j = 0; j < n; ++j)
        if (hMax > 0.0) k.add(j, j, spread(hMin, hMax));
    for (int i = 0; i < m; ++i) {
        for (int t = 0; t < perRow; ++t) k.add(pick(rng), n + i, u(rng));
        k.sign[n + i] = -1;
        if (i >= meq) k.add(n + i, n + i, -spread(gMin, gMax));
    }
    k.compress();
    return k;
}

// ||b - K x||_inf / (||K||_inf ||x||_inf + ||b||_inf), computed here from the
// dense matrix, independently of the solver.
double backwardError(const Upper& k, const std::vector<double>& x, const std::vector<double>& b)
{
    const std::vector<double> a = k.dense();
    const int n = k.n;
    double r = 0.0, kn = 0.0, xn = 0.0, bn = 0.0;
    for (int i = 0; i < n; ++i) {
        double s = b[i], row = 0.0;
        for (int j = 0; j < n; ++j) {
            s -= a[i * n + j] * x[j];
            row += std::fabs(a[i * n + j]);
        }
        r = std::max(r, std::fabs(s));
        kn = std::max(kn, row);
        xn = std::max(xn, std::fabs(x[i]));
        bn = std::max(bn, std::fabs(b[i]));
    }
    return r / (kn * xn + bn);
}

// Gaussian elimination with partial pivoting of the dense matrix.
std::vector<double> denseSolve(const Upper& k, std::vector<double> b)
{
    std::vector<double> a = k.dense();
    const int n = k.n;
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int i = c + 1; i < n; ++i)
            if (std::fabs(a[i * n + c]) > std::fabs(a[p * n + c])) p = i;
        for (int j = 0; j < n; ++j) std::swap(a[c * n + j], a[p * n + j]);
        std::swap(b[c], b[p]);
        for (int i = c + 1; i < n; ++i) {
            const double l = a[i * n + c] / a[c * n + c];
            if (l == 0.0) continue;
            for (int j = c; j < n; ++j) a[i * n + j] -= l * a[c * n + j];
            b[i] -= l * b[c];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j) b[i] -= a[i * n + j] * b[j];
        b[i] /= a[i * n + i];
    }
    return b;
}

std::vector<double> randomVector(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> b(n);
    for (double& v : b) v = u(rng);
    return b;
}

double relativeDifference(const std::vector<double>& x, const std::vector<double>& y)
{
    double d = 0.0, s = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        d = std::max(d, std::fabs(x[i] - y[i]));
        s = std::max(s, std::fabs(y[i]));
    }
    return d / s;
}

// The factorization as the Newton solver uses it: exact pivots first, and
// when refinement cannot reach the backward error wanted, the zero
// diagonals shifted.
double factorizeAndSolve(QuasiDefiniteSolver& solver, const Upper& k, const std::vector<double>& b,
                         std::vector<double>& x, double* shiftUsed = nullptr)
{
    double omega = 0.0;
    for (double shift : {0.0, 1e-8}) {
        solver.factorize(k.val.data(), shift);
        omega = solver.solveRefined(b.data(), x.data());
        if (shiftUsed) *shiftUsed = shift;
        if (omega <= k.n * eps) break;
    }
    return omega;
}

struct Shape {
    std::string name;
    int n, m, meq;
    double hMin, hMax, gMin, gMax;
};

class Shapes : public ::testing::TestWithParam<Shape> {};

// Every shape solved to a backward error of n eps after refinement, and
// the inertia is the quasi-definite one: n positive and m negative pivots.
TEST_P(Shapes, BackwardErrorAfterRefinement)
{
    const Shape s = GetParam();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Upper k = kkt(s.n, s.m, s.meq, s.hMin, s.hMax, s.gMin, s.gMax, seed);
        QuasiDefiniteSolver solver = k.solver();
        solver.analyse();
        const std::vector<double> b = randomVector(k.n, seed + 10);
        std::vector<double> x(k.n);
        const double omega = factorizeAndSolve(solver, k, b, x);
        const double independent = backwardError(k, x, b);
        EXPECT_LE(independent, k.n * eps)
            << s.name << " seed " << seed << ": backward error " << independent
            << " (solver says " << omega << "), expected at most n eps = " << k.n * eps;
        if (solver.replacedPivots() == 0) {
            EXPECT_EQ(solver.negativePivots(), s.m)
                << s.name << " seed " << seed << ": expected one negative pivot per row of A";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    QuasiDefinite, Shapes,
    ::testing::Values(
        Shape{"square_blocks", 60, 60, 0, 1e-2, 1e2, 1e-2, 1e2},
        Shape{"tall_constraints", 40, 120, 0, 1e-3, 1e3, 1e-10, 1e10},
        Shape{"wide_with_equalities", 150, 50, 30, 1e-10, 1e10, 1e-10, 1e10},
        Shape{"equalities_only", 120, 40, 40, 1e-4, 1e4, 1.0, 1.0},
        Shape{"lp_like_bounds_only", 100, 60, 20, 1e-10, 1e10, 1e-10, 1e10}),
    [](const ::testing::TestParamInfo<Shape>& p) { return p.param.name; });

// An LP-like matrix (H = 0 on free variables) that is nonsingular but has
// zero pivots where the order meets a free variable first: the replaced
// pivots must not change the solution beyond the refinement's tolerance.
TEST(QuasiDefiniteSolver, RegularizationLeavesNonsingularSolutionsAlone)
{
    const int n = 30, m = 30;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        Upper k(n + m);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.5, 1.5);
        // A = identity plus a random upper band: square, nonsingular, so K
        // = [0 A'; A 0] is nonsingular with every H pivot zero.
        for (int i = 0; i < m; ++i) {
            k.sign[n + i] = -1;
            k.add(i, n + i, u(rng));
            if (i + 1 < n) k.add(i + 1, n + i, 0.3 * u(rng));
        }
        for (int j = 0; j < n; j += 3) k.add(j, j, u(rng));  // some curvature
        k.compress();
        QuasiDefiniteSolver solver = k.solver();
        solver.analyse();
        const std::vector<double> b = randomVector(k.n, seed);
        std::vector<double> x(k.n);
        factorizeAndSolve(solver, k, b, x);
        const std::vector<double> reference = denseSolve(k, b);
        EXPECT_LE(relativeDifference(x, reference), 1e-12)
            << "seed " << seed << ": expected the solution of the unregularized system";
        EXPECT_LE(backwardError(k, x, b), k.n * eps) << "seed " << seed;
    }
}

// A strictly quasi-definite K (H and G positive definite) is factorized as
// it is, in any order: no pivot is replaced, and without refinement the
// solve matches the dense one.
TEST(QuasiDefiniteSolver, StrictlyQuasiDefiniteNeedsNoRegularization)
{
    const Upper k = kkt(50, 30, 0, 1.0, 10.0, 1.0, 10.0, 7);
    QuasiDefiniteSolver solver = k.solver();
    solver.analyse();
    EXPECT_EQ(solver.factorize(k.val.data()), 0) << "no pivot of a quasi-definite K needs help";
    const std::vector<double> b = randomVector(k.n, 3);
    std::vector<double> x = b;
    solver.solve(x.data());
    EXPECT_LE(relativeDifference(x, denseSolve(k, b)), 1e-12);
}

// A strictly quasi-definite K whose factor has every kind of supernode:
// a dense clique (one wide supernode, solved through the BLAS), a chain of
// constraint rows each over a few neighbouring variables (many one- and
// few-column supernodes, some updated by wider descendants) and an arrow
// (thousands of one-column leaves under two rows over all of them). The
// unrefined solve matches the dense one, after a refactorization too.
TEST(QuasiDefiniteSolver, EverySupernodeShapeSolvesAlike)
{
    const int clique = 56, chain = 120, arrow = 300;
    const int n = clique + chain + arrow, m = chain / 2 + 2;
    Upper k(n + m);
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> u(0.5, 1.5), v(-1.0, 1.0);
    for (int j = 0; j < n; ++j) k.add(j, j, 4.0 * u(rng));
    for (int i = 0; i < clique; ++i)
        for (int j = i + 1; j < clique; ++j) k.add(i, j, 0.02 * v(rng));
    for (int r = 0; r < chain / 2; ++r) {  // row r over chain variables 2r-1 .. 2r+2
        for (int t = -1; t <= 2; ++t) {
            const int j = 2 * r + t;
            if (j >= 0 && j < chain) k.add(clique + j, n + r, v(rng));
        }
        if (r % 10 == 0) k.add(r % clique, n + r, v(rng));  // into the clique
    }
    for (int t = 0; t < 2; ++t) {
        const int r = chain / 2 + t;
        for (int j = 0; j < arrow; ++j) k.add(clique + chain + j, n + r, v(rng));
        k.add(n - 1 - t, n + r, 1.0);
    }
    for (int i = 0; i < m; ++i) {
        k.sign[n + i] = -1;
        k.add(n + i, n + i, -u(rng));
    }
    k.compress();
    QuasiDefiniteSolver solver = k.solver();
    solver.analyse();
    EXPECT_LT(solver.supernodes(), k.n) << "the clique is one supernode";
    EXPECT_GT(solver.supernodes(), arrow) << "the arrow's leaves stay apart";
    const std::vector<double> b = randomVector(k.n, 8);
    for (double scale : {1.0, 3.0}) {
        Upper ks = k;
        for (double& x : ks.val) x *= scale;
        for (auto& x : ks.e) x.second *= scale;
        EXPECT_EQ(solver.factorize(ks.val.data()), 0) << "scale " << scale;
        EXPECT_EQ(solver.negativePivots(), m) << "scale " << scale;
        std::vector<double> x = b;
        solver.solve(x.data());
        EXPECT_LE(relativeDifference(x, denseSolve(ks, b)), 1e-12)
            << "scale " << scale << ": expected the dense solution";
        EXPECT_LE(backwardError(ks, x, b), 10.0 * k.n * eps) << "scale " << scale;
    }
}

// The two layouts of the factor on the same matrices: the same pivots
// replaced, the same inertia, and solutions that agree with each other and
// with the dense solve where K is well conditioned, after a refactorization
// with new values too. The spread diagonals make K ill-conditioned, where
// only backward errors can be asked for; the last case is singular (an
// empty equality row): its replaced pivot must be carried by refinement in
// both layouts.
TEST(QuasiDefiniteSolver, SimplicialAndSupernodalLayoutsAgree)
{
    using Layout = QuasiDefiniteSolver::Layout;
    Upper singular = kkt(60, 30, 15, 1e-4, 1e4, 1e-6, 1e6, 31);
    for (auto it = singular.e.begin(); it != singular.e.end();)
        it = (it->first.second == 60 + 2 && it->first.first < 60) ? singular.e.erase(it) : std::next(it);
    singular.compress();
    struct Case {
        const char* name;
        Upper k;
        bool wellConditioned;
    } cases[] = {{"strictly quasi-definite", kkt(80, 40, 0, 1.0, 10.0, 1.0, 10.0, 5), true},
                 {"spread diagonals with equalities", kkt(120, 60, 20, 1e-8, 1e8, 1e-8, 1e8, 6), false},
                 {"LP-like, H = 0", kkt(90, 50, 10, 0.0, 0.0, 1e-6, 1e6, 7, 2), false},
                 {"empty equality row", singular, false}};
    for (const Case& c : cases) {
        QuasiDefiniteSolver supernodal = c.k.solver(), simplicial = c.k.solver();
        supernodal.analyse(nullptr, Layout::supernodal);
        simplicial.analyse(nullptr, Layout::simplicial);
        EXPECT_FALSE(supernodal.simplicialFactor()) << c.name;
        ASSERT_TRUE(simplicial.simplicialFactor()) << c.name << ": expected no supernode for the BLAS";
        for (double scale : {1.0, 2.5}) {
            Upper k = c.k;
            for (double& v : k.val) v *= scale;
            for (auto& v : k.e) v.second *= scale;
            EXPECT_EQ(supernodal.factorize(k.val.data()), simplicial.factorize(k.val.data()))
                << c.name << ", scale " << scale << ": expected the same pivots replaced";
            EXPECT_EQ(supernodal.negativePivots(), simplicial.negativePivots()) << c.name;
            // b = K z is consistent, singular or not.
            const std::vector<double> z = randomVector(k.n, 9);
            std::vector<double> b(k.n), xa(k.n), xb(k.n);
            supernodal.multiply(z.data(), b.data());
            factorizeAndSolve(supernodal, k, b, xa);
            factorizeAndSolve(simplicial, k, b, xb);
            EXPECT_LE(backwardError(k, xb, b), k.n * eps)
                << c.name << ", scale " << scale << ": simplicial, expected at most n eps";
            EXPECT_LE(backwardError(k, xa, b), k.n * eps)
                << c.name << ", scale " << scale << ": supernodal, expected at most n eps";
            if (c.wellConditioned) {
                const std::vector<double> reference = denseSolve(k, b);
                EXPECT_LE(relativeDifference(xb, reference), 1e-10)
                    << c.name << ", scale " << scale << ": expected the dense solution";
                EXPECT_LE(relativeDifference(xa, xb), 1e-10) << c.name << ", scale " << scale;
            }
        }
    }
}

// Dependent and empty equality rows: K is singular, the rhs consistent. The
// replaced pivots carry the solve, and refinement brings the residual to
// the backward-error level.
TEST(QuasiDefiniteSolver, RankDeficientEqualityBlock)
{
    const int n = 80, m = 40, meq = 20;
    Upper k = kkt(n, m, meq, 1e-6, 1e6, 1e-8, 1e8, 21);
    // Row 1 of A = row 0 + 2 row 3 (both equalities), row 5 empty.
    std::map<std::pair<int, int>, double> e;
    for (const auto& x : k.e) {
        const int i = x.first.first, j = x.first.second;
        const bool rowOfA = j >= n && i < n;
        if (rowOfA && (j == n + 1 || j == n + 5)) continue;
        e[x.first] = x.second;
    }
    for (const auto& x : k.e) {
        const int i = x.first.first, j = x.first.second;
        if (i < n && j == n + 0) e[{i, n + 1}] += x.second;
        if (i < n && j == n + 3) e[{i, n + 1}] += 2.0 * x.second;
    }
    k.e = e;
    k.compress();
    QuasiDefiniteSolver solver = k.solver();
    solver.analyse();
    solver.factorize(k.val.data());
    EXPECT_GE(solver.replacedPivots(), 2) << "one dependent and one empty row";
    // b = K z is consistent.
    const std::vector<double> z = randomVector(k.n, 4);
    std::vector<double> b(k.n);
    solver.multiply(z.data(), b.data());
    std::vector<double> x(k.n);
    factorizeAndSolve(solver, k, b, x);
    EXPECT_LE(backwardError(k, x, b), k.n * eps) << "consistent singular system";
}

// New values on the same pattern: the same analysis and storage give the
// solution of the new matrix.
TEST(QuasiDefiniteSolver, RefactorizationWithNewValues)
{
    const Upper a = kkt(70, 50, 10, 1e-4, 1e4, 1e-6, 1e6, 31);
    Upper b = a;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0.1, 10.0);
    // Same pattern; H stays positive definite (its diagonal only grows),
    // the constraint block and G take new values of the same signs.
    for (auto& x : b.e) {
        const int i = x.first.first, j = x.first.second;
        if (i != j && j < 70) continue;
        x.second *= i == j && i < 70 ? 1.0 + u(rng) : u(rng);
    }
    b.compress();
    ASSERT_EQ(a.col, b.col);
    QuasiDefiniteSolver solver = a.solver();
    solver.analyse();
    const std::vector<double> rhs = randomVector(a.n, 5);
    std::vector<double> x(a.n);
    for (const Upper* k : std::vector<const Upper*>{&a, &b, &a}) {
        factorizeAndSolve(solver, *k, rhs, x);
        EXPECT_LE(backwardError(*k, x, rhs), k->n * eps) << "after refactorization";
    }
}

// A constraint row over all variables goes last in the order, so the factor
// holds about two entries per column instead of filling in.
TEST(QuasiDefiniteSolver, DenseRowDoesNotFill)
{
    const int n = 20000;
    Upper k(n + 1);
    for (int j = 0; j < n; ++j) {
        k.add(j, j, 1.0 + (j % 7));
        k.add(j, n, 1.0);
    }
    k.sign[n] = -1;
    k.add(n, n, -1e-3);
    k.compress();
    QuasiDefiniteSolver solver = k.solver();
    solver.analyse();
    EXPECT_EQ(solver.permutation().back(), n) << "the dense row is eliminated last";
    EXPECT_LE(solver.factorEntries(), 3LL * (n + 1)) << "no fill from the dense row";
    solver.factorize(k.val.data());
    std::vector<double> b(n + 1, 1.0), x(n + 1), kx(n + 1);
    const double omega = solver.solveRefined(b.data(), x.data());
    EXPECT_LE(omega, (n + 1) * eps);
    EXPECT_EQ(solver.negativePivots(), 1);
}

// KKT matrices of shared QP problems (tests/data; QSCORPIO's equality rows
// are linearly dependent): bounds folded into H, the other rows kept, G
// spread over 1e-10 .. 1e10 (equality rows 0).
class SharedKkt : public ::testing::TestWithParam<const char*> {};

TEST_P(SharedKkt, SpreadDiagonals)
{
    const qoio::QpForm f = newton_kkt::loadForm(QOMATH_TEST_DATA, GetParam());
    const int n = f.Q.rows, m = f.C.rows, meq = f.numEqualities;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    std::vector<int> kept;
    std::vector<double> h(n, 0.0);
    for (int r = 0; r < m; ++r) {
        const double g = std::pow(10.0, u(rng));
        const int len = f.C.rowStart[r + 1] - f.C.rowStart[r];
        if (r >= meq && len == 1) {
            const double c = f.C.value[f.C.rowStart[r]];
            h[f.C.colIndex[f.C.rowStart[r]]] += c * c / g;
        } else {
            kept.push_back(r);
            h.push_back(r < meq ? 0.0 : -g);
        }
    }
    const int mk = static_cast<int>(kept.size());
    Upper k(n + mk);
    for (int i = 0; i < n; ++i)
        for (int p = f.Q.rowStart[i]; p < f.Q.rowStart[i + 1]; ++p)
            if (f.Q.colIndex[p] >= i) k.add(i, f.Q.colIndex[p], f.Q.value[p]);
    for (int i = 0; i < n + mk; ++i) k.add(i, i, h[i]);
    for (int t = 0; t < mk; ++t) {
        k.sign[n + t] = -1;
        for (int p = f.C.rowStart[kept[t]]; p < f.C.rowStart[kept[t] + 1]; ++p)
            k.add(f.C.colIndex[p], n + t, f.C.value[p]);
    }
    k.compress();
    QuasiDefiniteSolver solver = k.solver();
    solver.analyse();
    solver.factorize(k.val.data());
    // A consistent right-hand side: rank-deficient equality blocks stay solvable.
    const std::vector<double> z = randomVector(k.n, 6);
    std::vector<double> b(k.n), x(k.n);
    solver.multiply(z.data(), b.data());
    const double omega = factorizeAndSolve(solver, k, b, x);
    EXPECT_LE(omega, k.n * eps) << GetParam() << ": order " << k.n << ", "
                                << solver.replacedPivots() << " replaced pivots";
}

INSTANTIATE_TEST_SUITE_P(MarosMeszaros, SharedKkt,
                         ::testing::Values("QAFIRO", "CVXQP1_S", "DUAL1", "QSCORPIO",
                                           "QSCSD6", "QRECIPE", "QFORPLAN", "QGROW22", "YAO"));

// The empty matrix: analysed, factorized and solved without touching
// anything.
TEST(QuasiDefiniteSolver, EmptyMatrix)
{
    const int start[] = {0};
    QuasiDefiniteSolver solver(0, start, nullptr, nullptr);
    solver.analyse();
    EXPECT_EQ(solver.factorize(nullptr), 0);
    solver.solve(nullptr);
    EXPECT_EQ(solver.negativePivots(), 0);
}

TEST(QuasiDefiniteSolver, RejectsBadPatterns)
{
    const int start[] = {0, 1, 2};
    const int noDiagonal[] = {1, 1};
    const int lowerEntry[] = {0, 0};
    const signed char signs[] = {1, -1};
    const signed char badSign[] = {1, 0};
    const int ok[] = {0, 1};
    EXPECT_THROW(QuasiDefiniteSolver(2, start, noDiagonal, signs), QoMathLA::xmsg);
    EXPECT_THROW(QuasiDefiniteSolver(2, start, lowerEntry, signs), QoMathLA::xmsg);
    EXPECT_THROW(QuasiDefiniteSolver(2, start, ok, badSign), QoMathLA::xmsg);
    QuasiDefiniteSolver s(2, start, ok, signs);
    const double v[] = {1.0, -1.0};
    EXPECT_THROW(s.factorize(v), QoMathLA::xmsg) << "factorize before analyse";
    s.analyse();
    const double nan[] = {std::nan(""), -1.0};
    EXPECT_THROW(s.factorize(nan), QoMathLA::xmsg) << "a NaN pivot";
    double x[] = {1.0, 1.0};
    EXPECT_THROW(s.solve(x), QoMathLA::xmsg) << "no factor after a failed factorize";
}

} // namespace

namespace {

// Equality rows (zero diagonal) held back behind a neighbour of their own:
// no pivot is zero, none is replaced, and the first solve is already
// accurate, whatever order the minimum degree would have chosen.
TEST(QuasiDefiniteSolver, ZeroDiagonalsOrderedAfterANeighbour)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const int n = 60, m = 40, meq = 25;
        const Upper k = kkt(n, m, meq, 1.0, 10.0, 1.0, 10.0, 50 + seed);
        std::vector<signed char> zero(k.n, 0);
        for (int i = 0; i < meq; ++i) zero[n + i] = 1;
        QuasiDefiniteSolver solver = k.solver();
        solver.analyse(zero.data());
        EXPECT_EQ(solver.factorize(k.val.data()), 0) << "seed " << seed << ": no zero pivot";
        EXPECT_EQ(solver.negativePivots(), m) << "seed " << seed << ": the quasi-definite inertia";
        const std::vector<double> b = randomVector(k.n, seed);
        std::vector<double> x = b;
        solver.solve(x.data());
        EXPECT_LE(backwardError(k, x, b), 1e3 * k.n * eps)
            << "seed " << seed << ": the unrefined solve is stable";
    }
}

} // namespace
