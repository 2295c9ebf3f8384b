// Dense products, negation, stacking and scaling on views of every layout.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dense_fixtures.h"

using namespace QoMathLA;
using qotest::Layout;

namespace {

// Products are run over this whole list, for each operand that is a matrix, so a new layout added
// here is covered by them at once.
const Layout kLayouts[] = {Layout::Compact, Layout::SubView, Layout::Transposed,
                           Layout::TransposedSubView};

struct Shape {
    int m, n;
};

// Passes only if f throws an xmsg with exactly this code and text. An exception of another type is
// not caught here and goes on to the test framework.
void expectMessage(const std::function<void()>& f, int code, const char* text)
{
    try {
        f();
        ADD_FAILURE() << "expected xmsg " << code << " \"" << text << "\"";
    } catch (const xmsg& e) {
        EXPECT_EQ(e.code, code);
        EXPECT_EQ(e.message, text);
    }
}

} // namespace

// y = A x for every layout of A, with x compact or a strided row view,
// checked componentwise against a long-double product.
TEST(MatrixProducts, MatrixTimesVector)
{
    const Shape shapes[] = {{1, 1}, {3, 2}, {2, 5}, {7, 7}, {40, 13}, {13, 40}};
    for (const Shape& s : shapes) {
        const Matrix<double> values = qotest::randomMatrix(s.m, s.n, 100 + s.m * 7 + s.n);
        // Three rows, so that neighbouring elements of row(1) lie 3 apart in storage.
        Matrix<double> holder = qotest::randomMatrix(3, s.n, 200 + s.n);
        for (Layout layout : kLayouts) {
            for (bool strided : {false, true}) {
                SCOPED_TRACE(::testing::Message() << s.m << " x " << s.n << ", "
                                                  << qotest::layoutName(layout)
                                                  << (strided ? ", x strided" : ", x compact"));
                const Matrix<double> A = qotest::present(values, layout, 7);
                const Vector<double> x = strided ? holder.row(1) : Vector<double>(holder.row(1), true);
                // Checks the test's own premise: if row() returned a compact vector, the strided
                // case would silently repeat the compact one.
                ASSERT_EQ(x.stride, strided ? 3 : 1);
                const VectorSoft<double> y = A * x;
                ASSERT_EQ(y.getSize(), s.m);
                // A count of 1 means the result shares its storage with neither operand.
                EXPECT_EQ(*y.storage.refCount, 1);
                for (int i = 0; i < s.m; ++i) {
                    // mag sums the absolute values of the terms. It sets the scale of the allowed
                    // error, since exact itself can be close to zero when terms cancel.
                    long double exact = 0.0L, mag = 0.0L;
                    for (int j = 0; j < s.n; ++j) {
                        exact += static_cast<long double>(values(i, j)) * x[j];
                        mag += std::fabs(static_cast<long double>(values(i, j)) * x[j]);
                    }
                    // productError returns the error divided by its bound, so 1.0 is the limit.
                    // For 13 columns the bound is 130 eps times mag.
                    EXPECT_LE(qotest::productError(y[i], static_cast<double>(exact),
                                                   static_cast<double>(mag), s.n),
                              1.0)
                        << "row " << i << ": got " << y[i] << ", expected " << (double)exact;
                }
            }
        }
    }
}

// P = A B for every pair of layouts, componentwise against a long-double
// product.
TEST(MatrixProducts, MatrixTimesMatrixHonoursEachOperandsLayout)
{
    // Each entry is m, k, n for an m x k matrix times a k x n one. Apart from the first, the three
    // differ, so swapped dimensions cannot go unnoticed.
    const int dims[][3] = {{1, 1, 1}, {3, 2, 4}, {5, 9, 2}, {17, 6, 11}, {2, 30, 3}};
    for (const auto& d : dims) {
        const int m = d[0], k = d[1], n = d[2];
        const Matrix<double> av = qotest::randomMatrix(m, k, 300 + m);
        const Matrix<double> bv = qotest::randomMatrix(k, n, 400 + n);
        for (Layout la : kLayouts) {
            for (Layout lb : kLayouts) {
                SCOPED_TRACE(::testing::Message() << m << "x" << k << " * " << k << "x" << n
                                                  << ", A " << qotest::layoutName(la) << ", B "
                                                  << qotest::layoutName(lb));
                // The operands are temporaries that are gone after this statement, so P must own
                // its elements. In the sub-view layouts, present surrounds the operand with random
                // values, so reading outside the view would spoil the product.
                const MatrixSoft<double> P =
                    qotest::present(av, la, 1) * qotest::present(bv, lb, 2);
                ASSERT_EQ(P.getRows(), m);
                ASSERT_EQ(P.getColumns(), n);
                EXPECT_FALSE(P.transposed);
                EXPECT_EQ(*P.storage.refCount, 1);
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < m; ++i) {
                        long double exact = 0.0L, mag = 0.0L;
                        for (int l = 0; l < k; ++l) {
                            exact += static_cast<long double>(av(i, l)) * bv(l, j);
                            mag += std::fabs(static_cast<long double>(av(i, l)) * bv(l, j));
                        }
                        EXPECT_LE(qotest::productError(P(i, j), static_cast<double>(exact),
                                                       static_cast<double>(mag), k),
                                  1.0)
                            << "element (" << i << ", " << j << ")";
                    }
            }
        }
    }
}

TEST(MatrixProducts, EmptyInnerDimension)
{
    // The matrix product with inner dimension 0 is expected to be 0 x 0 without storage, not a 2 x
    // 3 matrix of zeros; the matrix-vector product below keeps its 3 rows.
    const MatrixSoft<double> P = Matrix<double>(2, 0) * Matrix<double>(0, 3);
    EXPECT_EQ(P.getRows(), 0);
    EXPECT_EQ(P.getColumns(), 0);
    EXPECT_EQ(P.storage.data, nullptr);
    // an empty sum is zero, for either orientation of A
    for (bool transposed : {false, true}) {
        // Both forms are logically 3 x 0; the transposed one is stored as 0 x 3.
        const Matrix<double> A = transposed ? Matrix<double>(0, 3).getTranspose() : Matrix<double>(3, 0);
        const VectorSoft<double> y = A * Vector<double>();
        ASSERT_EQ(y.getSize(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(y[i], 0.0) << "transposed " << transposed;
    }
    EXPECT_EQ((Matrix<double>(0, 4) * Vector<double>(4)).getSize(), 0);
}

TEST(MatrixProducts, DimensionMismatch)
{
    const Matrix<double> A = qotest::randomMatrix(3, 2, 1);
    expectMessage([&] { (void)(A * Vector<double>(3)); }, 5, "Matrix * Vector");
    expectMessage([&] { (void)(A * A); }, 5, "Matrix * Matrix");
    // The transpose is 2 x 3 and needs 3 elements. Length 2 would suit A itself, so this fails
    // only if the check uses the logical dimensions, not the stored ones.
    expectMessage([&] { (void)(A.getTranspose() * Vector<double>(2)); }, 5, "Matrix * Vector");
}

TEST(MatrixArithmetic, NegationOfATransposedView)
{
    Matrix<double> M = qotest::randomMatrix(4, 5, 3);
    // This zero ends up at N(2, 0), where it tests the sign of a negated zero.
    M(1, 2) = 0.0;
    // V(i, j) is M(1 + j, i), the mapping used in the checks below.
    const Matrix<double> V = M(Range(1, 3), Range(0, 2)).getTranspose();  // 3 x 3 view
    const Matrix<double> N = -V;
    ASSERT_EQ(N.getRows(), 3);
    ASSERT_EQ(N.getColumns(), 3);
    EXPECT_FALSE(N.transposed);
    EXPECT_EQ(N.rows, 3);
    EXPECT_EQ(*N.storage.refCount, 1);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(N(i, j), -M(1 + j, i)) << "element (" << i << ", " << j << ")";
            // Equality cannot tell 0.0 from -0.0. The sign bit can: computing 0 - x would give
            // +0.0 for the zero element and fail here.
            EXPECT_NE(std::signbit(N(i, j)), std::signbit(M(1 + j, i)));
        }
}

TEST(MatrixArithmetic, AppendToBottom)
{
    // The two operands differ in layout: top is a transposed view, while bottom lies inside a
    // block with 6 rows, so its columns are 6 elements apart.
    const Matrix<double> top = qotest::randomMatrix(3, 2, 5).getTranspose();  // 2 x 3
    Matrix<double> big = qotest::randomMatrix(6, 6, 6);
    const Matrix<double> bottom = big(Range(1, 4), Range(2, 4));  // 4 x 3 view
    const MatrixSoft<double> S = top.appendToBottom(bottom);
    ASSERT_EQ(S.getRows(), 6);
    ASSERT_EQ(S.getColumns(), 3);
    EXPECT_EQ(*S.storage.refCount, 1);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 2; ++i) EXPECT_EQ(S(i, j), top(i, j));
        // The rows of bottom start at row 2, right after those of top.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(S(2 + i, j), bottom(i, j));
    }

    const MatrixSoft<double> same = top.appendToBottom(Matrix<double>(0, 3));
    ASSERT_EQ(same.getRows(), 2);
    ASSERT_EQ(same.getColumns(), 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i) EXPECT_EQ(same(i, j), top(i, j));
    // Even with nothing to append, the result must be a copy: sharing storage would let a later
    // write to it change top.
    EXPECT_NE(same.storage.data, top.storage.data);

    expectMessage([&] { (void)top.appendToBottom(Matrix<double>(2, 2)); }, 5,
                  "Matrix appendToBottom");
}

TEST(MatrixArithmetic, ScaleRowsAndColumns)
{
    Matrix<double> ones(2, 2);
    ones.fill(1.0);
    // Column j is multiplied by factor j, so both rows become (2, 3). Scaling rows by mistake
    // would give rows of equal elements.
    const Matrix<double> C = ones.scaleColumnsBy(qotest::vec({2, 3}));
    EXPECT_EQ(C(0, 0), 2.0); EXPECT_EQ(C(1, 0), 2.0);
    EXPECT_EQ(C(0, 1), 3.0); EXPECT_EQ(C(1, 1), 3.0);
    EXPECT_EQ(ones(0, 1), 1.0) << "operand changed";

    // on a transposed sub-view, with a strided factor vector
    Matrix<double> M = qotest::randomMatrix(5, 4, 9);
    // A is 4 x 3 and not square, so a mix-up of rows and columns shows in the sizes as well as in
    // the values.
    const Matrix<double> A = M(Range(1, 3), Range(0, 3)).getTranspose();  // 4 x 3
    Matrix<double> F = qotest::randomMatrix(2, 4, 10);
    const Vector<double> rowF = F.row(1);  // 4 factors, stride 2
    const Vector<double> colF = qotest::vec({2, -1, 0.5});
    const Matrix<double> R = A.scaleRowsBy(rowF);
    const Matrix<double> K = A.scaleColumnsBy(colF);
    for (const Matrix<double>* r : {&R, &K}) {
        EXPECT_FALSE(r->transposed);
        EXPECT_EQ(r->getRows(), 4);
        EXPECT_EQ(r->getColumns(), 3);
        EXPECT_EQ(*r->storage.refCount, 1);
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            // Each element is a single product, so exact equality can be asked for, unlike the
            // sums in the product tests.
            EXPECT_EQ(R(i, j), A(i, j) * rowF[i]);
            EXPECT_EQ(K(i, j), A(i, j) * colF[j]);
        }

    // The factor vectors are swapped: 3 factors for 4 rows, then 4 factors for 3 columns.
    expectMessage([&] { (void)A.scaleRowsBy(colF); }, 5, "Matrix scaleRowsBy");
    expectMessage([&] { (void)A.scaleColumnsBy(rowF); }, 5, "Matrix scaleColumnsBy");
}
