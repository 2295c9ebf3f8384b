// Counts the element blocks (array allocations) each operation makes, to
// show that results are handed out without copies and that views reach the
// kernels as they are, and makes one chosen block fail, to show what an
// operation leaves behind when memory runs out. This executable replaces
// the global array new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "QoMathNumerics.h"
#include "mip/mip_test_support.h"

namespace {
bool counting = false;
int blocks = 0;
int failAt = 0; // the block that fails, counted from when it is set; 0: none
} // namespace

void* operator new[](std::size_t size)
{
    if (counting) ++blocks;
    if (failAt > 0 && --failAt == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace QoMathLA;

namespace {

template <class F>
int blocksMadeBy(F&& f)
{
    blocks = 0;
    counting = true;
    f();
    counting = false;
    return blocks;
}

Matrix<double> filled(int m, int n)
{
    Matrix<double> A(m, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) A(i, j) = 1.0 + i + 0.5 * j * j;
    return Matrix<double>(A, false);
}

} // namespace

TEST(ElementBlocks, VectorResultsAreTheOnlyBlockMade)
{
    Matrix<double> M = filled(3, 4);
    const Vector<double> a = M.row(0), b = M.row(2);  // stride 3
    Vector<double> c = M.row(1);
    Vector<double> r;
    EXPECT_EQ(blocksMadeBy([&] { r = a + b; }), 1);
    EXPECT_EQ(blocksMadeBy([&] { r = a - b; }), 1);
    EXPECT_EQ(blocksMadeBy([&] { r = a ^ b; }), 1);
    EXPECT_EQ(blocksMadeBy([&] { r = a / 2.0; }), 1);
    EXPECT_EQ(blocksMadeBy([&] { r = -a; }), 1);
    EXPECT_EQ(blocksMadeBy([&] { r = concatenate(a, b); }), 1);
    EXPECT_EQ(blocksMadeBy([&] { r = log2(c); }), 1);
    EXPECT_EQ(blocksMadeBy([&] { c += b; c -= a; c ^= b; c /= b; c *= 2.0; c += 1.0; }), 0);
    EXPECT_EQ(blocksMadeBy([&] { (void)(a * b); }), 0);
}

TEST(ElementBlocks, DenseRefactorizeAndSolveIntoAVectorMakeNoBlock)
{
    const int n = 8;
    Matrix<double> A(n, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) A(i, j) = (i == j ? n : 0.0) + 1.0 / (1 + i + j);
    Vector<double> b(n), x(n);
    b = 1.0;
    DenseGaussianSolver g(A);
    DenseCholeskySolver c(A);
    int value = 0;
    g.factorize();
    c.factorize(value);
    EXPECT_EQ(blocksMadeBy([&] { g.factorize(); g.solve(b, x); }), 0);
    EXPECT_EQ(blocksMadeBy([&] { c.factorize(value); c.solve(b, x); }), 0);
    EXPECT_EQ(blocksMadeBy([&] { (void)g.solve(b); }), 1) << "solve(b) makes its result";
}

TEST(ElementBlocks, ProductsPassViewsToTheKernels)
{
    Matrix<double> big = filled(6, 5);
    const Matrix<double> A = big(Range(1, 3), Range(0, 3));  // 3 x 4, leading dimension 6
    const Matrix<double> At = big(Range(0, 3), Range(1, 3)).getTranspose();  // 3 x 4
    Matrix<double> holder = filled(2, 4);
    const Vector<double> strided = holder.row(1);
    const Vector<double> compact(holder.row(1), true);
    ASSERT_EQ(strided.stride, 2);
    ASSERT_EQ(compact.stride, 1);
    Vector<double> y;
    Matrix<double> P;
    EXPECT_EQ(blocksMadeBy([&] { y = A * strided; }), 1) << "the row view is passed with its stride";
    EXPECT_EQ(blocksMadeBy([&] { y = At * compact; }), 1);
    EXPECT_EQ(blocksMadeBy([&] { y = At * strided; }), 2) << "only the compact copy of x is added";
    EXPECT_EQ(blocksMadeBy([&] { P = A * At.getTranspose(); }), 1);
    EXPECT_EQ(blocksMadeBy([&] { P = At.appendToBottom(A); }), 1);
    EXPECT_EQ(blocksMadeBy([&] { Matrix<double> N = -At; }), 1);
    EXPECT_EQ(blocksMadeBy([&] { Matrix<double> S = A.scaleRowsBy(strided(Range(0, 4, 2))); }), 1);
    EXPECT_EQ(blocksMadeBy([&] { Matrix<double> S = A.scaleColumnsBy(strided); }), 1);
}

// The gain analysis decomposes many small matrices: beyond s (and V) and
// the copy of computeSVD, nothing is allocated.
TEST(ElementBlocks, SmallSVDsAllocateOnlyTheirOutputs)
{
    for (int n : {2, 3, 6}) {
        Matrix<double> A = filled(n, n);
        Vector<double> s;
        Matrix<double> V;
        EXPECT_EQ(blocksMadeBy([&] { A.SVD(s, V, 30, false); }), 1) << n << " x " << n;
        EXPECT_EQ(blocksMadeBy([&] { A.SVD(s, V, 30, true); }), 2) << n << " x " << n;
        EXPECT_EQ(blocksMadeBy([&] { Matrix<double> U = A.computeSVD(s, V, 30, true); }), 3)
            << n << " x " << n;
    }
}

namespace {

class FailedBlocks : public mipt::ScratchDirTest {};

// A semi-continuous solve works on an enlarged copy of the problem held in
// the object; whichever block fails, the object is left as it was and
// solves as before.
TEST_F(FailedBlocks, SemiContinuousSolveLeavesTheProgramAsItWas)
{
    using namespace mipt;
    // min (x - 3.3)^2 + (y - 0.4)^2, x semi-continuous in [2, 5], y integer
    // in [0, 2], x + y <= 4.
    IntegerProgram p = program(mat(2, 2, {2.0, 0.0, 0.0, 2.0}), vec({-6.6, -0.8}), vec({5.0, 2.0}),
                               vec({2.0, 0.0}), mat(1, 2, {1.0, 1.0}), vec({4.0}), kinds({2, 1}));
    const IntegerProgram before(p);
    int nodes = 0;
    VectorSoft<double> expected;
    const int total = blocksMadeBy([&] { expected = p.solve(nodes); });
    ASSERT_GT(total, 10);
    int thrown = 0;
    for (int j = 1; j <= total; ++j) {
        failAt = j;
        try {
            p.solve(nodes);
        } catch (const std::bad_alloc&) {
            ++thrown;
        }
        failAt = 0;
        ASSERT_TRUE(sameProgram(p, before)) << "block " << j << " of " << total << " failed";
    }
    EXPECT_GT(thrown, 0);
    const VectorSoft<double> x = p.solve(nodes);
    ASSERT_EQ(x.getSize(), 2);
    EXPECT_EQ(x[0], expected[0]);
    EXPECT_EQ(x[1], expected[1]);
}

// An assignment whose block cannot be had leaves the target without
// elements, and says so: an empty vector or matrix, never the old shape
// over a block that is gone.
TEST(FailedAssignment, LeavesAnEmptyContainer)
{
    const Vector<double> source = VectorSoft<double>(Vector<double>(5));
    const Matrix<double> block = MatrixSoft<double>(Matrix<double>(3, 4));
    Vector<double> v(2);
    Matrix<double> m(2, 2);
    failAt = 1;
    EXPECT_THROW(v = source, std::bad_alloc);
    failAt = 1;
    EXPECT_THROW(m = block, std::bad_alloc);
    failAt = 0;
    EXPECT_EQ(v.getSize(), 0);
    EXPECT_EQ(v.getData(), nullptr);
    EXPECT_EQ(m.getRows() * m.getColumns(), 0) << m.getRows() << " x " << m.getColumns();
    v = source;
    m = block;
    EXPECT_EQ(v.getSize(), 5) << "usable again";
    EXPECT_EQ(m.getRows(), 3);
}

} // namespace
