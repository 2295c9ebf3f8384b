// The array-level core of the sparse Cholesky solver: the symbolic analysis
// against a dense symbolic elimination, and factor + solves on SPD matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "solvers/cholesky_supernodal.h"
#include "support/sparse_spd.h"
#include "support/tolerances.h"

namespace chol = QoMathLA::cholesky;
using qotest::Csr;

namespace {

// The name goes to SCOPED_TRACE, so a failure inside a loop over cases says which matrix it came
// from.
struct Case {
    std::string name;
    Csr a;
};

// A dense last row and column over a diagonal: the order must put it last.
Csr arrowhead(int n)
{
    std::map<std::pair<int, int>, double> e;
    for (int i = 0; i < n - 1; ++i) {
        // For n = 50 the off-diagonal entries of the last row sum to 49/50 beside a diagonal of 2.
        // The matrix is strictly diagonally dominant and symmetric, hence positive definite.
        e[{i, i}] = 2.0;
        e[{i, n - 1}] = e[{n - 1, i}] = 1.0 / n;
    }
    e[{n - 1, n - 1}] = 2.0;
    return qotest::csrFrom(n, e);
}

// Two grids side by side, with no coupling: the elimination tree is a forest.
Csr twoGrids()
{
    const Csr g = qotest::gridLaplacian(5, 6), h = qotest::gridLaplacian(3, 3, 3);
    std::map<std::pair<int, int>, double> e;
    for (int i = 0; i < g.n; ++i)
        for (int p = g.start[i]; p < g.start[i + 1]; ++p) e[{i, g.col[p]}] = g.val[p];
    // The second grid starts after the 30 unknowns of the first, so its entry (0, 1) lands at (30,
    // 31).
    for (int i = 0; i < h.n; ++i)
        for (int p = h.start[i]; p < h.start[i + 1]; ++p) e[{g.n + i, g.n + h.col[p]}] = h.val[p];
    return qotest::csrFrom(g.n + h.n, e);
}

std::vector<Case> smallCases()
{
    return {{"grid 7x9", qotest::gridLaplacian(7, 9)},
            {"arrowhead 50", arrowhead(50)},
            {"two grids", twoGrids()},
            {"grid 4x5x6", qotest::gridLaplacian(4, 5, 6)},
            {"normal 60x40", qotest::randomNormalMatrix(60, 40, 3, 1)},
            {"normal 200x150", qotest::randomNormalMatrix(200, 150, 2, 2)},
            {"path of 1", qotest::gridLaplacian(1, 1)},
            {"path of 17", qotest::gridLaplacian(17, 1)}};
}

// The view holds pointers into the vectors of s, so s must outlive it and must not be resized
// meanwhile. Factored therefore keeps the analysis itself, and solve() builds a fresh view from
// it.
chol::Supernodal viewOf(const chol::Analysis& s, int n)
{
    chol::Supernodal f;
    f.n = n;
    f.nsuper = s.nsuper;
    f.maxRows = s.maxRows;
    f.superStart = s.superStart.data();
    f.rowStart = s.rowStart.data();
    f.valueStart = s.valueStart.data();
    f.superOf = s.superOf.data();
    f.rows = s.rows.data();
    f.assemblyStart = s.assemblyStart.data();
    f.assemblySource = s.assemblySource.data();
    f.assemblyTarget = s.assemblyTarget.data();
    return f;
}

// Pattern of L for P A P' by dense symbolic elimination.
std::vector<std::vector<char>> denseSymbolic(const Csr& a, const std::vector<int>& perm)
{
    const int n = a.n;
    std::vector<int> pinv(n);
    // perm[k] is the original index eliminated at step k, and pinv is its inverse: perm = (2, 0,
    // 1) gives pinv = (1, 2, 0).
    for (int k = 0; k < n; ++k) pinv[perm[k]] = k;
    std::vector<std::vector<char>> l(n, std::vector<char>(n, 0));  // l[j][i], i >= j
    for (int r = 0; r < n; ++r)
        for (int p = a.start[r]; p < a.start[r + 1]; ++p) {
            // An entry and its mirror fold into one place of the lower triangle: new positions (4,
            // 1) and (1, 4) both mark l[1][4].
            const int i = pinv[r], j = pinv[a.col[p]];
            l[std::min(i, j)][std::max(i, j)] = 1;
        }
    // Columns must be taken in ascending order, because column j is final once the columns before
    // it have spread their fill. If column 0 holds rows 3 and 5, eliminating it marks l[3][5] even
    // where the matrix has no such entry.
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n; ++i)
            if (l[j][i])
                for (int k = i; k < n; ++k)
                    if (l[j][k]) l[i][k] = 1;  // column j updates column i
    return l;
}

struct Factored {
    chol::Analysis s;
    std::vector<double> L;
    int info = -1;
};

Factored factor(const Csr& a)
{
    Factored out;
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed analysis is
    // recorded and the function goes on.
    EXPECT_TRUE(chol::analyse(a.n, a.start.data(), a.col.data(), out.s));
    const chol::Supernodal f = viewOf(out.s, a.n);
    out.L.assign(out.s.factorSize, 0.0);
    // updateSize may be zero; one element keeps data() pointing at real storage.
    std::vector<double> update(std::max<long long>(out.s.updateSize, 1));
    std::vector<int> iwork(3 * f.nsuper + a.n + 2 * f.maxRows + 1);
    out.info = chol::factorize(f, a.val.data(), out.L.data(), update.data(), iwork.data());
    return out;
}

// x = A^-1 b through the factor: gather, two solves, scatter.
std::vector<double> solve(const Factored& fa, const std::vector<double>& b)
{
    const int n = static_cast<int>(b.size());
    const chol::Supernodal f = viewOf(fa.s, n);
    std::vector<double> y(n), work(std::max(f.maxRows, 1)), x(n);
    // With P A P' = L L', the system becomes L L' y = P b. The right-hand side must be in
    // elimination order before the solves, which overwrite y in place, forward substitution first.
    for (int p = 0; p < n; ++p) y[p] = b[fa.s.perm[p]];
    chol::solveLower(f, fa.L.data(), y.data(), work.data());
    chol::solveLowerTransposed(f, fa.L.data(), y.data(), work.data());
    for (int p = 0; p < n; ++p) x[fa.s.perm[p]] = y[p];
    return x;
}

} // namespace

TEST(CholeskyCore, SymbolicStructureMatchesDenseElimination)
{
    for (const Case& c : smallCases()) {
        SCOPED_TRACE(c.name);
        const int n = c.a.n;
        chol::Analysis s;
        ASSERT_TRUE(chol::analyse(n, c.a.start.data(), c.a.col.data(), s));

        // This check has to come before denseSymbolic, which uses the entries of perm as
        // subscripts when it inverts the permutation.
        std::vector<int> sorted(s.perm);
        std::sort(sorted.begin(), sorted.end());
        for (int k = 0; k < n; ++k) ASSERT_EQ(sorted[k], k) << "perm is not a permutation";

        const auto l = denseSymbolic(c.a, s.perm);
        for (int j = 0; j < n; ++j) {
            // The parent in the elimination tree is the first row below the diagonal in column j
            // of L, or -1 at a root. A column with rows 2, 5 and 9 at j = 2 has count 3 and parent
            // 5.
            int count = 0, firstBelow = -1;
            for (int i = j; i < n; ++i)
                if (l[j][i] || i == j) {
                    ++count;
                    if (i > j && firstBelow == -1) firstBelow = i;
                }
            EXPECT_EQ(s.colCount[j], count) << "column count of column " << j;
            EXPECT_EQ(s.parent[j], firstBelow) << "parent of column " << j;
            EXPECT_TRUE(s.parent[j] == -1 || s.parent[j] > j) << "tree not postordered at " << j;
        }
        // Every entry of L has a place in its supernode's pattern.
        for (int sn = 0; sn < s.nsuper; ++sn)
            for (int j = s.superStart[sn]; j < s.superStart[sn + 1]; ++j)
                for (int i = j; i < n; ++i) {
                    if (!l[j][i]) continue;
                    const int* b = s.rows.data() + s.rowStart[sn];
                    const int* e = s.rows.data() + s.rowStart[sn + 1];
                    // The first nscol rows of a supernode are its own columns. For columns 4 to 6,
                    // rows below 7 belong to the diagonal block, and the search skips three
                    // entries and looks for row 7 and beyond in the sorted remainder.
                    const int nscol = s.superStart[sn + 1] - s.superStart[sn];
                    EXPECT_TRUE(i < s.superStart[sn + 1] || std::binary_search(b + nscol, e, i))
                        << "entry (" << i << ", " << j << ") has no place";
                }
        // Supernodes are stored as dense blocks, which can include places that are zero in L, so
        // the size is bounded from below and not matched exactly.
        EXPECT_GE(s.factorSize, std::accumulate(s.colCount.begin(), s.colCount.end(), 0LL));
    }
}

TEST(CholeskyCore, SolvesSpdMatricesToBackwardErrorOfOrderEpsilon)
{
    std::vector<Case> cases = smallCases();
    // These larger cases stay out of smallCases because denseSymbolic needs an n x n table and
    // cubic time; this grid alone has 4200 unknowns.
    cases.push_back({"grid 60x70", qotest::gridLaplacian(60, 70)});
    cases.push_back({"grid 14x15x16", qotest::gridLaplacian(14, 15, 16)});
    cases.push_back({"normal 900x700", qotest::randomNormalMatrix(900, 700, 4, 3)});
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Factored fa = factor(c.a);
        ASSERT_EQ(fa.info, 0) << "an SPD matrix reported not positive definite";
        std::vector<double> b(c.a.n);
        for (double& v : b) v = u(rng);
        const std::vector<double> x = solve(fa, b);
        const double eta = qotest::backwardError(c.a, x.data(), b.data());
        EXPECT_LE(eta, qotest::backwardErrorLimit(c.a.n)) << "backward error " << eta;
    }
}

TEST(CholeskyCore, ReportsTheFirstPivotThatIsNotPositive)
{
    // Grid Laplacian with one diagonal entry lowered far enough that the
    // matrix is indefinite; and a matrix with a negative diagonal.
    Csr a = qotest::gridLaplacian(20, 20);
    // Unknown 210 is x = 10, y = 10 of the grid. A negative diagonal entry already rules out
    // positive definiteness, whatever the order of elimination.
    for (int p = a.start[210]; p < a.start[211]; ++p)
        if (a.col[p] == 210) a.val[p] = -3.0;
    const Factored fa = factor(a);
    // The failing pivot depends on the chosen elimination order, so just the range 1 to n is
    // checked.
    EXPECT_GT(fa.info, 0) << "an indefinite matrix was factorized";
    EXPECT_LE(fa.info, a.n);

    Csr b = qotest::gridLaplacian(5, 1);
    b.val[0] = -1.0;  // row 0's first entry is its diagonal
    EXPECT_GT(factor(b).info, 0);
}
