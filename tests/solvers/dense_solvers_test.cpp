// Dense Cholesky and Gaussian solvers: residuals on random systems and the
// behaviour around the call sequence.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "QoMathNumerics.h"
#include "support/dense_util.h"

using namespace QoMathLA;
using namespace qotest;

namespace {

// Builds small dense systems from fixed seeds, factorizes them, solves, and judges the answer by a
// scaled residual, by hand-made values, or by exact comparison with another solve. The usual path
// is construct, factorize, solve; updateValues brings in a new matrix, which counts only from the
// next factorize on. Several tests also read the solvers' open factor and pivots members, since
// the address of a block shows whether it was copied, shared or reused. Each random test seeds its
// own generator, so the tests do not depend on the order they run in.
constexpr double kResidualLimit = 10.0;

class DenseSolverSizes : public ::testing::TestWithParam<int> {};

TEST_P(DenseSolverSizes, GaussianResidualIsSmall)
{
    const int n = GetParam();
    // The seed depends on the order, so every size gets its own matrix and a failing size can be
    // rerun alone with the same numbers. The Cholesky test starts from 2000 instead.
    std::mt19937 rng(1000 + n);
    Matrix<double> a = wellConditioned(n, rng);
    Vector<double> b = randomVector(n, rng);
    DenseGaussianSolver solver(a);
    solver.initialize();
    solver.factorize();
    Vector<double> x(solver.solve(b));
    EXPECT_LT(scaledResidual(a, x, b), kResidualLimit) << "n = " << n;
}

TEST_P(DenseSolverSizes, CholeskyResidualIsSmall)
{
    const int n = GetParam();
    std::mt19937 rng(2000 + n);
    Matrix<double> a = spd(n, rng);
    Vector<double> b = randomVector(n, rng);
    DenseCholeskySolver solver(a);
    int value = 0;
    solver.factorize(value);
    Vector<double> x(solver.solve(b));
    EXPECT_LT(scaledResidual(a, x, b), kResidualLimit) << "n = " << n;
}

// Both parameterized tests run for each order, twelve cases in all. Order 1 is the smallest
// system, where the factorization has a single pivot.
INSTANTIATE_TEST_SUITE_P(Orders, DenseSolverSizes, ::testing::Values(1, 2, 7, 50, 200, 500));

TEST(DenseCholeskySolver, SolvesATwoByTwoAndLeavesBAlone)
{
    // Symmetric, so the values mean the same matrix read by rows or by columns, and positive
    // definite with determinant 4 * 3 - 2 * 2 = 8. With b = (2, 1) the solution is (0.5, 0).
    const double av[] = {4, 2, 2, 3};
    Matrix<double> a(2, 2, av);
    Vector<double> b(2);
    b[0] = 2; b[1] = 1;
    DenseCholeskySolver s(a);
    int v = 0;
    s.factorize(v);
    Vector<double> x(s.solve(b));
    EXPECT_NEAR(4 * x[0] + 2 * x[1], 2.0, 4 * kEps);
    EXPECT_NEAR(2 * x[0] + 3 * x[1], 1.0, 4 * kEps);
    // Compared exactly: solve(b) has to work on storage of its own, and one write into b would
    // show here.
    EXPECT_EQ(b[0], 2.0);
    EXPECT_EQ(b[1], 1.0);
}

TEST(DenseCholeskySolver, ReadsOnlyTheUpperTriangle)
{
    std::mt19937 rng(7);
    Matrix<double> a = spd(6, rng);
    // The residual at the end is taken against a, so the garbling has to stay in this copy.
    Matrix<double> garbled(a);
    // Overwrites just the entries below the diagonal, from 1e6 next to it up to garbled(5, 0) =
    // 5e6. Were one of them used by factorize or solve, the residual against a would be far over
    // the limit.
    for (int j = 0; j < 6; ++j)
        for (int i = j + 1; i < 6; ++i) garbled(i, j) = 1e6 * (i - j);
    Vector<double> b = randomVector(6, rng);
    DenseCholeskySolver s(garbled);
    int v = 0;
    s.factorize(v);
    Vector<double> x(s.solve(b));
    EXPECT_LT(scaledResidual(a, x, b), kResidualLimit);
}

// Runs f and passes only if it throws an xmsg with this code and text. An exception of another
// type is not caught here and reaches the test framework, which reports it as a failure.
template <class Solver, class F>
void expectXmsg(int code, const char* text, F&& f)
{
    try {
        f();
        // FAIL records a fatal failure and returns, it does not throw, so the handler below is not
        // entered. It also requires the function to return void.
        FAIL() << "expected xmsg " << code << " \"" << text << "\"";
    } catch (const xmsg& e) {
        EXPECT_EQ(e.code, code);
        EXPECT_EQ(e.message, text);
    }
}

TEST(DenseSolvers, FailuresThrowTheirCodeAndText)
{
    // The first Cholesky pivot is 1, the second 1 - 2 * 2 = -3, which has no real square root.
    const double indefinite[] = {1, 2, 2, 1};
    // Elimination leaves exactly zero as the second pivot, read by rows or by columns, so no
    // rounding can hide the singularity.
    const double singular[] = {1, 2, 1, 2};  // two equal rows
    // Two entries fit the 2 x 2 systems below and are one too few for the 3 x 3 identity.
    Vector<double> b(2);
    b = 1.0;

    expectXmsg<DenseCholeskySolver>(6, "Cholesky factorize", [&] {
        DenseCholeskySolver s(Matrix<double>(2, 2, indefinite));
        int v = 0;
        s.factorize(v);
    });
    expectXmsg<DenseGaussianSolver>(7, "Dense Gaussian factorize", [&] {
        DenseGaussianSolver s(Matrix<double>(2, 2, singular));
        s.factorize();
    });
    // Solve before factorize: the factor is empty, the kernel rejects it.
    expectXmsg<DenseCholeskySolver>(6, "Cholesky solve", [&] {
        DenseCholeskySolver s(Matrix<double>(2, 2, indefinite));
        (void)s.solve(b);
    });
    // The leading space belongs to the expected text; the comparison fails without it.
    expectXmsg<DenseGaussianSolver>(7, " DenseGaussian solve", [&] {
        DenseGaussianSolver s(Matrix<double>(2, 2, singular));
        (void)s.solve(b);
    });
    // Right-hand side shorter than n.
    expectXmsg<DenseGaussianSolver>(7, " DenseGaussian solve", [&] {
        // The identity factorizes without trouble, so the error has to come from solve meeting two
        // entries where it needs three.
        const double id[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        DenseGaussianSolver s(Matrix<double>(3, 3, id));
        s.factorize();
        (void)s.solve(b);
    });
    // Non-square matrices and an empty solver.
    expectXmsg<DenseGaussianSolver>(7, "Dense Gaussian factorize", [&] {
        // The wrong shape gives the same code and text as a singular matrix, so a caller cannot
        // tell the two apart by them.
        DenseGaussianSolver s(Matrix<double>(3, 2));
        s.factorize();
    });
    expectXmsg<DenseCholeskySolver>(6, "Cholesky factorize", [&] {
        DenseCholeskySolver s(Matrix<double>(2, 3));
        int v = 0;
        s.factorize(v);
    });
    // A solver without a matrix is an error for factorize, not a system of order 0 that succeeds
    // trivially.
    expectXmsg<DenseGaussianSolver>(7, "Dense Gaussian factorize", [&] {
        DenseGaussianSolver s;
        s.factorize();
    });
    // A transposed factor cannot go to the kernel.
    expectXmsg<DenseGaussianSolver>(9, "Matrix: get data for Fortran call", [&] {
        const double id[] = {1, 0, 0, 1};
        DenseGaussianSolver s(Matrix<double>(2, 2, id));
        s.factorize();
        // Puts a transposed handle in place of the valid factor. The matrix itself refuses with
        // code 9, and solve must let that error through instead of turning it into its own code 7.
        s.factor = MatrixSoft<double>(s.factor.getTranspose());
        (void)s.solve(b);
    });
}

TEST(DenseGaussianSolver, LongerRightHandSideKeepsItsTail)
{
    std::mt19937 rng(3);
    Matrix<double> a = wellConditioned(3, rng);
    // Two entries more than the order. The solve may change the first three only; the other two
    // come back as they were, and the result keeps length 5.
    Vector<double> b = randomVector(5, rng);
    DenseGaussianSolver s(a);
    s.factorize();
    Vector<double> x(s.solve(b));
    ASSERT_EQ(x.getSize(), 5);
    EXPECT_EQ(x[3], b[3]);
    EXPECT_EQ(x[4], b[4]);
    EXPECT_LT(scaledResidual(a, x(Range(0, 2, 1)), b), kResidualLimit);
}

TEST(DenseGaussianSolver, MatrixRightHandSideFromASubMatrixView)
{
    std::mt19937 rng(11);
    Matrix<double> a = wellConditioned(3, rng);
    Matrix<double> big = randomMatrix(6, 5, rng);
    // Ranges include both ends, so this is rows 2 to 4 and columns 1 to 2, a 3 x 2 block that does
    // not lie contiguously in the 6 x 5 matrix.
    Matrix<double> B = big(Range(2, 4, 1), Range(1, 2, 1));
    DenseGaussianSolver s(a);
    s.factorize();
    Matrix<double> X = s.solve(B);
    ASSERT_EQ(X.getRows(), 3);
    ASSERT_EQ(X.getColumns(), 2);
    for (int j = 0; j < 2; ++j) {
        // getVector(j, true) is column j, of length 3, solved on its own as the reference for
        // column j of X.
        Vector<double> xj(s.solve(B.getVector(j, true)));
        // Equal up to the rounding of a blocked versus a single solve.
        const double tol = 8 * kEps * normInf(xj);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(X(i, j), xj[i], tol) << "(" << i << ", " << j << ")";
    }
}

TEST(DenseCholeskySolver, MatrixRightHandSide)
{
    std::mt19937 rng(12);
    Matrix<double> a = spd(4, rng);
    Matrix<double> B = randomMatrix(4, 3, rng);
    DenseCholeskySolver s(a);
    int v = 0;
    s.factorize(v);
    Matrix<double> X = s.solve(B);
    // Each column is judged as a separate system, so one bad column cannot hide behind the others.
    for (int j = 0; j < 3; ++j)
        EXPECT_LT(scaledResidual(a, X.getVector(j, true), B.getVector(j, true)), kResidualLimit);
}

TEST(DenseGaussianSolver, UpdateValuesKeepsTheOldFactorsUntilFactorize)
{
    std::mt19937 rng(5);
    Matrix<double> a1 = wellConditioned(4, rng);
    Matrix<double> a2 = wellConditioned(4, rng);
    Vector<double> b = randomVector(4, rng);
    DenseGaussianSolver s(a1);
    s.factorize();
    // Until the next factorize the solver holds the values of a2 beside the factors of a1, so the
    // solve below still answers for a1.
    s.updateValues(a2);
    Vector<double> x1(s.solve(b));
    EXPECT_LT(scaledResidual(a1, x1, b), kResidualLimit);
    s.factorize();
    Vector<double> x2(s.solve(b));
    EXPECT_LT(scaledResidual(a2, x2, b), kResidualLimit);

    // Another order: pivots follow the new matrix.
    Matrix<double> a3 = wellConditioned(6, rng);
    Vector<double> b3 = randomVector(6, rng);
    // The order grows from 4 to 6, so both the factor and the pivots left from a2 have the wrong
    // size and must be replaced.
    s.updateValues(a3);
    s.factorize();
    EXPECT_EQ(s.pivots.getSize(), 6);
    Vector<double> x3(s.solve(b3));
    EXPECT_LT(scaledResidual(a3, x3, b3), kResidualLimit);
}

TEST(DenseSolvers, CopiesSolveByThemselves)
{
    std::mt19937 rng(9);
    Matrix<double> a = wellConditioned(5, rng);
    Vector<double> b = randomVector(5, rng);
    // On the heap, so that the source can be destroyed before its copies are used.
    DenseGaussianSolver* source = new DenseGaussianSolver(a);
    source->factorize();
    Vector<double> expected(source->solve(b));
    DenseGaussianSolver copy(*source);
    DenseGaussianSolver assigned;
    assigned = *source;
    // A block shared by reference count would also survive the delete below and solve correctly.
    // Only the differing addresses show that the copies own their data.
    EXPECT_NE(copy.factor.storage.data, source->factor.storage.data);
    EXPECT_NE(copy.pivots.storage.data, source->pivots.storage.data);
    delete source;
    Vector<double> x(copy.solve(b));
    Vector<double> y(assigned.solve(b));
    for (int i = 0; i < 5; ++i) {
        // Exact equality is right here: the same factors go through the same operations, so even
        // the rounding agrees.
        EXPECT_EQ(x[i], expected[i]);
        EXPECT_EQ(y[i], expected[i]);
    }

    Matrix<double> p = spd(5, rng);
    DenseCholeskySolver* c = new DenseCholeskySolver(p);
    int v = 0;
    c->factorize(v);
    Vector<double> ce(c->solve(b));
    DenseCholeskySolver cc(*c);
    delete c;
    Vector<double> cx(cc.solve(b));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cx[i], ce[i]);
}

TEST(DenseSolvers, ConstructionCopiesTheMatrix)
{
    std::mt19937 rng(4);
    Matrix<double> a = wellConditioned(3, rng);
    Vector<double> b = randomVector(3, rng);
    DenseGaussianSolver s(a);
    // Has to be taken before a is changed, as it is the matrix the solver is expected to hold.
    const Matrix<double> original(a);
    a(0, 0) = 1e9;  // the caller's later changes do not reach the solver
    s.factorize();
    Vector<double> x(s.solve(b));
    EXPECT_LT(scaledResidual(original, x, b), kResidualLimit);
    EXPECT_EQ(s.pivots.getSize(), 3);
}

TEST(DenseSolvers, SolveResultSharesItsOwnBlockAndKeepsTypeCode)
{
    const double id[] = {2, 0, 0, 2};
    DenseGaussianSolver s(Matrix<double>(2, 2, id));
    s.factorize();
    Matrix<double> m(3, 2);
    m = 4.0;
    Vector<double> row = m.row(1);  // strided right-hand side
    VectorSoft<double> x = s.solve(row);
    // The result is packed from element 0 with stride 1, although the right-hand side was strided.
    EXPECT_EQ(x.first, 0);
    EXPECT_EQ(x.stride, 1);
    EXPECT_EQ(x.getSize(), 2);
    EXPECT_EQ(*x.storage.refCount, 1) << "the result is the only handle of its block";
    // 4 / 2 is exact in floating point, so no tolerance is needed.
    EXPECT_EQ(x[0], 2.0);
    EXPECT_EQ(x[1], 2.0);
}

// solve(b, x) writes the solution into the caller's x: its own elements when
// x has b's length (x may be b, a strided view, or a view overlapping b),
// a fresh vector otherwise. Every form gives the result of solve(b).
TEST(DenseSolvers, SolveIntoTheCallersVector)
{
    std::mt19937 rng(31);
    const int n = 6;
    Matrix<double> a = wellConditioned(n, rng);
    Matrix<double> p = spd(n, rng);
    Vector<double> b = randomVector(n, rng);
    DenseGaussianSolver g(a);
    g.factorize();
    DenseCholeskySolver c(p);
    int value = 0;
    c.factorize(value);
    struct Case {
        const char* name;
        // Wrapping the calls lets one loop run every form on both solvers. The lambdas hold
        // references to g and c, which therefore must outlive the table.
        std::function<void(const Vector<double>&, Vector<double>&)> solveInto;
        std::function<VectorSoft<double>(const Vector<double>&)> solveFresh;
    };
    const Case cases[] = {
        {"Gaussian", [&](const Vector<double>& r, Vector<double>& x) { g.solve(r, x); },
         [&](const Vector<double>& r) { return g.solve(r); }},
        {"Cholesky", [&](const Vector<double>& r, Vector<double>& x) { c.solve(r, x); },
         [&](const Vector<double>& r) { return c.solve(r); }},
    };
    for (const Case& k : cases) {
        const Vector<double> expected(k.solveFresh(b));
        // A failed ASSERT inside the lambda leaves only the lambda; the remaining forms still run.
        auto expectSolution = [&](const Vector<double>& x, const char* form) {
            ASSERT_EQ(x.getSize(), n) << k.name << ", " << form;
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(x[i], expected[i]) << k.name << ", " << form << ", entry " << i;
        };
        // Same length: written in place, in the caller's block.
        Vector<double> x(n);
        const double* block = x.getData();
        k.solveInto(b, x);
        expectSolution(x, "same length");
        EXPECT_EQ(x.getData(), block) << k.name << ": x keeps its block";
        // x is b itself.
        Vector<double> y(b);
        k.solveInto(y, y);
        expectSolution(y, "x is b");
        // A strided row view of a larger matrix: only that row changes.
        Matrix<double> m(3, n);
        // The 7.0 is a marker: a write that ignored the stride would land in row 0 or 2 and
        // replace it.
        m = 7.0;
        Vector<double> row = m.row(1);
        k.solveInto(b, row);
        expectSolution(m.row(1), "strided view");
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(m(0, j), 7.0) << k.name << ": other rows untouched";
            EXPECT_EQ(m(2, j), 7.0) << k.name << ": other rows untouched";
        }
        // x overlaps b, shifted by one element in the same block.
        Vector<double> both(n + 1);
        for (int i = 0; i < n; ++i) both[i] = b[i];
        // src is elements 0 to 5 and dst elements 1 to 6, so dst[0] is src[1]. Copying front to
        // back without a buffer would overwrite entries of b before they are read.
        Vector<double> src = both(Range(0, n - 1, 1)), dst = both(Range(1, n, 1));
        k.solveInto(src, dst);
        expectSolution(dst, "overlapping view");
        // Another length: x becomes a fresh vector of b's length.
        Vector<double> shorter(2);
        k.solveInto(b, shorter);
        expectSolution(shorter, "other length");
    }
}

// Refactorizing allocates into the old block unless another handle shares it.
TEST(DenseSolvers, FactorizeReusesAnUnsharedWorkingCopy)
{
    std::mt19937 rng(32);
    Matrix<double> a1 = wellConditioned(5, rng), a2 = wellConditioned(5, rng);
    Vector<double> b = randomVector(5, rng);
    DenseGaussianSolver g(a1);
    g.factorize();
    const double* block = g.factor.getFortranData();
    g.updateValues(a2);
    g.factorize();
    EXPECT_EQ(g.factor.getFortranData(), block) << "the working copy's block is reused";
    Vector<double> x(g.solve(b));
    EXPECT_LT(scaledResidual(a2, x, b), kResidualLimit);
    // A caller holding a shallow copy of the factor keeps the old factors.
    Matrix<double> held(g.factor, false);
    // Unlike held, this has its own block, so it keeps the values to compare with after the next
    // factorize.
    const Matrix<double> before(held);
    g.updateValues(a1);
    g.factorize();
    // While held shares the block, factorize must allocate a new one; writing in place would
    // change the caller's matrix.
    EXPECT_NE(g.factor.getFortranData(), held.getFortranData());
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(held(i, j), before(i, j));
    Vector<double> x1(g.solve(b));
    EXPECT_LT(scaledResidual(a1, x1, b), kResidualLimit);
    // The same for the Cholesky solver.
    DenseCholeskySolver c(spd(5, rng));
    int value = 0;
    c.factorize(value);
    const Matrix<double> sym = spd(5, rng);
    c.updateValues(sym);
    const double* cblock = c.factor.getFortranData();
    c.factorize(value);
    EXPECT_EQ(c.factor.getFortranData(), cblock) << "the working copy's block is reused";
    Vector<double> xc(c.solve(b));
    EXPECT_LT(scaledResidual(sym, xc, b), kResidualLimit);
}

}  // namespace
