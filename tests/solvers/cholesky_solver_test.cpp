// CholeskySolver: construction and its structure vectors, the diagonal
// shortcut, solves on SPD matrices of several shapes, failures, updates and
// copies.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "QoMathNumerics.h"
#include "support/sparse_spd.h"
#include "support/tolerances.h"

using namespace QoMathLA;
using qotest::Csr;

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

SparseMatrix<double> sparseOf(const Csr& a)
{
    return SparseMatrix<double>::fromCompressedRows(a.n, a.n, a.start.data(), a.col.data(),
                                                    a.val.data());
}

Csr diag(std::vector<double> d)
{
    std::map<std::pair<int, int>, double> e;
    for (int i = 0; i < static_cast<int>(d.size()); ++i) e[{i, i}] = d[i];
    return qotest::csrFrom(static_cast<int>(d.size()), e);
}

// The 3 x 3 example: variable 0 decoupled, a 2 x 2 coupled block.
Csr threeByThree()
{
    return qotest::csrFrom(3, {{{0, 0}, 3.0}, {{1, 1}, 4.0}, {{1, 2}, 1.0},
                               {{2, 1}, 1.0}, {{2, 2}, 5.0}});
}

// Copying into a std::vector lets EXPECT_EQ compare whole arrays and print both on a mismatch.
std::vector<int> values(const Vector<int>& v)
{
    std::vector<int> out(v.getSize());
    for (int i = 0; i < v.getSize(); ++i) out[i] = v[i];
    return out;
}

Vector<double> randomRhs(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vector<double> b(n);
    for (int i = 0; i < n; ++i) b[i] = u(rng);
    return VectorSoft<double>(b);
}

// Runs the required sequence: construct, initialize, factorize. The check is an EXPECT because the
// function returns a value, so a failed factorization still hands back a solver.
CholeskySolver factorized(const Csr& a)
{
    CholeskySolver s(sparseOf(a));
    s.initialize();
    int info = -1;
    s.factorize(info);
    EXPECT_EQ(info, 0) << "factorize of an SPD matrix failed";
    return s;
}

double backwardError(const Csr& a, const Vector<double>& x, const Vector<double>& b)
{
    // The temporary copies live until the end of the full expression, so their data pointers stay
    // valid throughout the call.
    return qotest::backwardError(a, Vector<double>(x).getData(), Vector<double>(b).getData());
}

// Embeds a between decoupled variables: row/column i of a goes to 2 i + 1,
// the even rows hold only a diagonal entry.
Csr withDecoupled(const Csr& a)
{
    std::map<std::pair<int, int>, double> e;
    for (int i = 0; i < a.n; ++i)
        for (int p = a.start[i]; p < a.start[i + 1]; ++p)
            e[{2 * i + 1, 2 * a.col[p] + 1}] = a.val[p];
    // There is one more even row than odd ones, hence the <=. A matrix of 42 unknowns becomes one
    // of 85, with decoupled rows 0, 2, ..., 84 holding 1, 2, ..., 43. The differing values make a
    // mixed-up index show in the solution.
    for (int i = 0; i <= a.n; ++i) e[{2 * i, 2 * i}] = 1.0 + i;
    return qotest::csrFrom(2 * a.n + 1, e);
}

// Both the code and the exact text must match. An exception of another type is not caught here and
// fails the test through the framework.
void expectXmsg(int code, const std::string& text, const std::function<void()>& call)
{
    try {
        call();
        ADD_FAILURE() << "expected xmsg " << code << " \"" << text << "\"";
    } catch (const xmsg& e) {
        EXPECT_EQ(e.code, code);
        EXPECT_EQ(e.message, text);
    }
}

} // namespace

TEST(CholeskySolver, DiagonalMatrixIsSolvedByDivision)
{
    CholeskySolver s(sparseOf(diag({2.0, 4.0})));
    EXPECT_TRUE(s.isDiagonal);
    EXPECT_EQ(s.dimension, 2);
    // No variable is coupled, so the block to be factorized has order 0 and no matrix is kept for
    // it.
    EXPECT_EQ(s.order, 0);
    EXPECT_EQ(s.matrix.rows, 0);
    s.initialize();
    int info = -1;
    s.factorize(info);
    EXPECT_EQ(info, 0);
    const double b2[] = {2.0, 2.0};
    VectorSoft<double> x = s.solve(Vector<double>(2, b2));
    ASSERT_EQ(x.getSize(), 2);
    // 2/2 and 2/4 are exact in binary, so the results are compared without a tolerance.
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], 0.5);

    // New diagonal values take effect in the next solve without another factorize, since there is
    // no factor to renew.
    s.updateValues(sparseOf(diag({1.0, 1.0})));
    x = s.solve(Vector<double>(2, b2));
    EXPECT_EQ(x[0], 2.0);
    EXPECT_EQ(x[1], 2.0);
}

TEST(CholeskySolver, DefaultSolverIsTheEmptySystem)
{
    CholeskySolver s;
    EXPECT_EQ(s.dimension, 0);
    EXPECT_FALSE(s.isDiagonal);
    s.initialize();
    int info = -1;
    s.factorize(info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(s.solve(Vector<double>()).getSize(), 0);
    CholeskySolver copy(s);
    EXPECT_EQ(copy.solve(Vector<double>()).getSize(), 0);

    // The braces matter: with parentheses this line would declare a function. Unlike the default
    // solver, one built from an empty matrix counts as diagonal.
    CholeskySolver empty{SparseMatrix<double>()};
    EXPECT_TRUE(empty.isDiagonal);
    EXPECT_EQ(empty.dimension, 0);
    // A diagonal solver may be factorized without initialize; a solver with a coupled block throws
    // in that case.
    empty.factorize(info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(empty.solve(Vector<double>()).getSize(), 0);
}

TEST(CholeskySolver, ThreeByThreeExampleSplitsOffTheDecoupledVariable)
{
    CholeskySolver s(sparseOf(threeByThree()));
    EXPECT_FALSE(s.isDiagonal);
    EXPECT_EQ(s.dimension, 3);
    // The order counts just the coupled variables 1 and 2, while the dimension counts variable 0
    // as well. Both mirrored entries, (1, 2) and (2, 1), are in offDiagonalCount.
    EXPECT_EQ(s.order, 2);
    EXPECT_EQ(s.offDiagonalCount, 2);
    EXPECT_EQ(s.factorCount, 0);
    // Row starts are one-based: the block's first row takes positions 1 and 2, its second 3 and 4,
    // and 5 marks the end. The off arrays describe the same rows without their diagonals, one
    // entry per row, hence 1, 2, 3.
    EXPECT_EQ(values(s.rowStart), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(values(s.colIndex), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(values(s.offRowStart), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(values(s.offColIndex), (std::vector<int>{2, 1}));
    EXPECT_FALSE(s.coupled[0]);
    EXPECT_TRUE(s.coupled[1]);
    EXPECT_TRUE(s.coupled[2]);

    s.initialize();
    EXPECT_EQ(s.intWorkCount, 0);
    EXPECT_EQ(s.factorIndex.getSize() > 0, true);
    // The array has three entries for a block of order 2. The order itself is in the first two,
    // one-based, and either variable may come first.
    std::vector<int> perm = values(s.permutation);
    ASSERT_EQ(perm.size(), 3u);
    EXPECT_TRUE((perm[0] == 1 && perm[1] == 2) || (perm[0] == 2 && perm[1] == 1))
        << "permutation is not one of 1 .. k";
    int info = -1;
    s.factorize(info);
    ASSERT_EQ(info, 0);
    const double bv[] = {1.0, 2.0, 3.0};
    const Vector<double> b(3, bv);
    const VectorSoft<double> x = s.solve(b);
    // The decoupled variable takes a single division, so it must equal the correctly rounded
    // quotient to the last bit.
    EXPECT_EQ(x[0], 1.0 / 3.0);  // exactly b0 / a00
    // [4 1; 1 5] x = (2, 3): x = (7, 10) / 19.
    EXPECT_NEAR(x[1], 7.0 / 19.0, 4 * kEps);
    // The determinant is 4 * 5 - 1 * 1 = 19, which gives x1 = (2 * 5 - 3) / 19 and x2 = (4 * 3 -
    // 2) / 19.
    EXPECT_NEAR(x[2], 10.0 / 19.0, 4 * kEps);
}

TEST(CholeskySolver, ConstructorRejectsAMissingOrZeroDiagonal)
{
    // Row 1 has an off-diagonal entry but no diagonal one; the next matrix stores its diagonal
    // entry as an explicit zero, and the last has no entries at all. The constructor reports these
    // alike.
    const Csr missing = qotest::csrFrom(3, {{{0, 0}, 1.0}, {{1, 2}, 1.0},
                                            {{2, 1}, 1.0}, {{2, 2}, 2.0}});
    const Csr zero = qotest::csrFrom(2, {{{0, 0}, 1.0}, {{1, 1}, 0.0}});
    const Csr empty = qotest::csrFrom(2, {});
    for (const Csr* a : {&missing, &zero, &empty})
        expectXmsg(6, "Cholesky Solver constructor", [&] { CholeskySolver s(sparseOf(*a)); });
    // Both diagonal entries are present here, so the rejection comes from the 2 x 3 shape.
    const int start[] = {0, 1, 2};
    const int col[] = {0, 1};
    const double val[] = {1.0, 1.0};
    const SparseMatrix<double> wide =
        SparseMatrix<double>::fromCompressedRows(2, 3, start, col, val);
    expectXmsg(6, "Cholesky Solver constructor", [&] { CholeskySolver s(wide); });
}

TEST(CholeskySolver, SolvesSpdMatricesToBackwardErrorOfOrderEpsilon)
{
    const std::vector<std::pair<std::string, Csr>> cases = {
        {"2-D grid 40 x 50", qotest::gridLaplacian(40, 50)},
        {"3-D grid 12 x 13 x 11", qotest::gridLaplacian(12, 13, 11)},
        {"A'A + I, 300 x 200", qotest::randomNormalMatrix(300, 200, 3, 11)},
        {"A'A + I, 2000 x 1500", qotest::randomNormalMatrix(2000, 1500, 5, 12)},
        {"2-D grid 30 x 30 among decoupled", withDecoupled(qotest::gridLaplacian(30, 30))},
        {"A'A + I among decoupled", withDecoupled(qotest::randomNormalMatrix(80, 90, 2, 13))},
    };
    // The seed advances with the cases, so their right-hand sides differ but are the same on each
    // run.
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const CholeskySolver s = factorized(c.second);
        const Vector<double> b = randomRhs(c.second.n, seed++);
        const Vector<double> x = s.solve(b);
        ASSERT_EQ(x.getSize(), c.second.n);
        const double eta = backwardError(c.second, x, b);
        // Both limits must hold. The second is spelled out here, so loosening the shared limit
        // alone does not relax this test: for n = 2000 it is about 4.4e-12.
        EXPECT_LE(eta, qotest::backwardErrorLimit(c.second.n)) << "backward error " << eta;
        EXPECT_LE(eta, 10.0 * c.second.n * kEps) << "backward error " << eta;
    }
}

TEST(CholeskySolver, GridLaplacianEigenvectorIsScaledByItsEigenvalue)
{
    // v(x, y) = sin(p pi x / (nx + 1)) sin(q pi y / (ny + 1)) satisfies
    // A v = (4 - 2 cos(p pi / (nx + 1)) - 2 cos(q pi / (ny + 1))) v for the
    // five-point Laplacian, so A x = v has x = v / lambda.
    const int nx = 30, ny = 40, p = 3, q = 2;
    const double pi = std::acos(-1.0);
    const Csr a = qotest::gridLaplacian(nx, ny);
    // For these numbers lambda is about 0.115, so the solution is v scaled up by roughly 8.7.
    const double lambda =
        4.0 - 2.0 * std::cos(p * pi / (nx + 1)) - 2.0 * std::cos(q * pi / (ny + 1));
    Vector<double> v(a.n);
    // The sines take x + 1 and y + 1 because they vanish at 0 and nx + 1, just outside the grid.
    // The index x + nx * y has to match the numbering of gridLaplacian, or v would not be an
    // eigenvector.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            v[x + nx * y] =
                std::sin(p * pi * (x + 1) / (nx + 1)) * std::sin(q * pi * (y + 1) / (ny + 1));
    const CholeskySolver s = factorized(a);
    const VectorSoft<double> x = s.solve(v);
    // The error is the ratio of two maxima over the whole vector, so an entry near zero is not
    // judged by its own small size.
    double err = 0.0, size = 0.0;
    for (int i = 0; i < a.n; ++i) {
        err = std::max(err, std::fabs(x[i] - v[i] / lambda));
        size = std::max(size, std::fabs(v[i] / lambda));
    }
    // The condition number of this matrix is below 10^3.
    EXPECT_LE(err / size, 1e3 * 16 * kEps) << "relative forward error " << err / size;
}

TEST(CholeskySolver, ReadsAStridedRightHandSideThroughItsStride)
{
    const Csr a = withDecoupled(qotest::gridLaplacian(6, 7));
    const CholeskySolver s = factorized(a);
    const int n = a.n;
    Matrix<double> m(3, n);
    const Vector<double> compact = randomRhs(n, 3);
    // The rows around the right-hand side hold other numbers. A solve that ignored the stride
    // would read compact[0], 9, -7 in place of the first three entries.
    for (int j = 0; j < n; ++j) {
        m(0, j) = -7.0;
        m(1, j) = compact[j];
        m(2, j) = 9.0;
    }
    const Vector<double> row(m, 1);  // stride 3
    ASSERT_EQ(row.stride, 3);
    const VectorSoft<double> x = s.solve(row);
    const VectorSoft<double> y = s.solve(compact);
    ASSERT_EQ(x.getSize(), n);
    EXPECT_EQ(x.stride, 1);
    // The same factor and the same values must give identical bits, so the comparison is exact.
    for (int i = 0; i < n; ++i) EXPECT_EQ(x[i], y[i]) << "entry " << i;
    // row is a view of m, so a solve that worked in place would show up here.
    EXPECT_EQ(m(1, 0), compact[0]) << "b was changed";
}

TEST(CholeskySolver, RejectsAShortRightHandSideAndASolveWithoutFactor)
{
    const Csr a = qotest::gridLaplacian(4, 4);
    CholeskySolver s(sparseOf(a));
    s.initialize();
    const Vector<double> b = randomRhs(a.n, 4);
    expectXmsg(6, "Cholesky solve", [&] { s.solve(b); });  // not factorized yet
    int info = -1;
    s.factorize(info);
    ASSERT_EQ(info, 0);
    // The vector has 15 entries for 16 unknowns. The solver is factorized by now, so the length is
    // what is rejected.
    const Vector<double> shorter = randomRhs(a.n - 1, 4);
    expectXmsg(6, "Cholesky solve", [&] { s.solve(shorter); });
    CholeskySolver d(sparseOf(diag({1.0, 2.0, 3.0})));
    // The diagonal shortcut checks the length as well, although it needs no factor.
    expectXmsg(6, "Cholesky solve", [&] { d.solve(randomRhs(2, 5)); });
    // This solver has a coupled block but no analysis, so factorize has nothing to work from and
    // throws.
    CholeskySolver fresh(sparseOf(a));
    expectXmsg(6, "Cholesky factorize", [&] { fresh.factorize(info); });
}

TEST(CholeskySolver, NotPositiveDefiniteBlockIsReportedAndLeavesNoFactor)
{
    Csr a = qotest::gridLaplacian(9, 9);
    Csr bad = a;
    // Unknown 40 is the centre of the 9 x 9 grid. The diagonal entry is found by its column, as
    // its place within the row varies.
    for (int p = bad.start[40]; p < bad.start[41]; ++p)
        if (bad.col[p] == 40) bad.val[p] = -1.0;
    CholeskySolver s(sparseOf(bad));
    s.initialize();
    int info = 0;
    s.factorize(info);
    EXPECT_GT(info, 0) << "an indefinite block was reported positive definite";
    EXPECT_LE(info, s.order);
    const Vector<double> b = randomRhs(a.n, 6);
    // After a failed factorization the solver answers as if it had not been factorized: solve
    // throws and does not use a partial factor.
    expectXmsg(6, "Cholesky solve", [&] { s.solve(b); });

    // New, positive-definite values on the same pattern recover the solver.
    s.updateValues(sparseOf(a));
    // No second initialize is needed, because the analysis depends on the pattern, which has not
    // changed.
    s.factorize(info);
    ASSERT_EQ(info, 0);
    EXPECT_LE(backwardError(a, s.solve(b), b), qotest::backwardErrorLimit(a.n));
}

TEST(CholeskySolver, UpdateValuesRefactorizesOnTheSamePattern)
{
    const Csr a = withDecoupled(qotest::randomNormalMatrix(60, 50, 3, 21));
    CholeskySolver s = factorized(a);
    Csr a2 = a;
    // The matrix becomes D A D with d = 1 + i % 3, its diagonal tripled on top, which keeps it
    // symmetric and positive definite. Entry (1, 2) is scaled by 2 * 3 = 6 and entry (1, 1) by 3 *
    // 2 * 2 = 12.
    for (int i = 0; i < a2.n; ++i)
        for (int p = a2.start[i]; p < a2.start[i + 1]; ++p)
            a2.val[p] *= (i == a2.col[p] ? 3.0 : 1.0) * (1 + i % 3) * (1 + a2.col[p] % 3);
    s.updateValues(sparseOf(a2));
    int info = -1;
    s.factorize(info);
    ASSERT_EQ(info, 0);
    const Vector<double> b = randomRhs(a.n, 7);
    // The error is measured against a2, so a factor left over from the old values would fail.
    EXPECT_LE(backwardError(a2, s.solve(b), b), qotest::backwardErrorLimit(a2.n));

}

TEST(CholeskySolver, UpdateValuesRejectsAnotherPattern)
{
    const std::string text = "CholeskySolver updateValues";
    const Csr grid = withDecoupled(qotest::gridLaplacian(4, 5));
    CholeskySolver s = factorized(grid);
    // Another order; another coupled pattern; an entry that couples a
    // decoupled variable; the same pattern holds.
    const Csr smaller = qotest::gridLaplacian(6, 6);
    const Csr denser = withDecoupled(qotest::randomNormalMatrix(30, 20, 4, 3));
    std::map<std::pair<int, int>, double> e;
    for (int i = 0; i < grid.n; ++i)
        for (int p = grid.start[i]; p < grid.start[i + 1]; ++p) e[{i, grid.col[p]}] = grid.val[p];
    // Row 1 is coupled and column 0 is not. The map is extended in two steps: first the entry
    // without its mirror, then the symmetric pair, and both versions must be rejected.
    e[{1, 0}] = 0.5;
    const Csr oneSided = qotest::csrFrom(grid.n, e);  // only the coupled row sees it
    e[{0, 1}] = 0.5;
    const Csr coupling = qotest::csrFrom(grid.n, e);
    for (const Csr* a : {&smaller, &denser, &oneSided, &coupling})
        expectXmsg(5, text, [&] { s.updateValues(sparseOf(*a)); });
    // The four rejected calls must leave the solver usable, so it still accepts its own pattern
    // and factorizes.
    s.updateValues(sparseOf(grid));
    int info = -1;
    s.factorize(info);
    EXPECT_EQ(info, 0);

    // A diagonal solver takes a diagonal that lost an entry (and divides by
    // zero there), but not an off-diagonal entry.
    CholeskySolver d(sparseOf(diag({1.0, 2.0, 4.0})));
    // Row 1 has no entry, so its stored value becomes zero and 1 / 0 gives infinity, while the
    // others give 1/2 and 1/8. The constructor would reject this same matrix.
    d.updateValues(sparseOf(qotest::csrFrom(3, {{{0, 0}, 2.0}, {{2, 2}, 8.0}})));
    const double bv[] = {1.0, 1.0, 1.0};
    const VectorSoft<double> x = d.solve(Vector<double>(3, bv));
    EXPECT_EQ(x[0], 0.5);
    EXPECT_TRUE(std::isinf(x[1]));
    EXPECT_EQ(x[2], 0.125);
    expectXmsg(5, text, [&] {
        d.updateValues(sparseOf(qotest::csrFrom(3, {{{0, 0}, 2.0}, {{1, 2}, 1.0}, {{2, 2}, 8.0}})));
    });
}

TEST(CholeskySolver, CopiesOwnTheirDataAndWorkAlone)
{
    const Csr a = withDecoupled(qotest::gridLaplacian(8, 9));
    const Vector<double> b = randomRhs(a.n, 8);
    // Allocated with new so that it can be destroyed in the middle of the test, before the copies
    // are used.
    CholeskySolver* original = new CholeskySolver(sparseOf(a));
    CholeskySolver early(*original);  // copied before the analysis
    original->initialize();
    int info = -1;
    original->factorize(info);
    ASSERT_EQ(info, 0);
    const VectorSoft<double> expected = original->solve(b);

    CholeskySolver copy(*original);
    CholeskySolver assigned;
    assigned = *original;
    // Equal contents at different addresses show that copy construction and assignment both
    // duplicate the arrays.
    for (const CholeskySolver* c : {&copy, &assigned}) {
        EXPECT_EQ(values(c->permutation), values(original->permutation));
        EXPECT_EQ(values(c->factorIndex), values(original->factorIndex));
        EXPECT_NE(c->factorIndex.getData(), original->factorIndex.getData());
        EXPECT_NE(c->factor.getData(), original->factor.getData());
        EXPECT_NE(c->colIndex.getData(), original->colIndex.getData());
        EXPECT_NE(c->matrix.getValueData(), original->matrix.getValueData());
    }
    // From here on, a copy that still shared storage with the original would read freed memory.
    delete original;
    for (CholeskySolver* c : {&copy, &assigned}) {
        const VectorSoft<double> x = c->solve(b);
        for (int i = 0; i < a.n; ++i) ASSERT_EQ(x[i], expected[i]) << "entry " << i;
        // Renewing the factor needs the copied analysis and matrix as well, which solve alone
        // might not exercise.
        c->factorize(info);  // refactorizes by itself
        ASSERT_EQ(info, 0);
    }
    // This copy was taken before the original was analysed, so it has to go through the whole
    // sequence itself.
    early.initialize();
    early.factorize(info);
    ASSERT_EQ(info, 0);
    EXPECT_LE(backwardError(a, early.solve(b), b), qotest::backwardErrorLimit(a.n));
}
