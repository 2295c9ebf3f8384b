// Sparse operations against their dense counterparts.
#include <cmath>
#include <vector>

#include "sparse_test_support.h"

using namespace sparse_test;
using QoMathLA::VectorSoft;
using QoMathLA::xmsg;

namespace {

// Reference transpose built by element access alone, so it shares no code with the sparse
// transpose it is compared with.
Matrix<double> denseTranspose(const Matrix<double>& m)
{
    Matrix<double> t(m.getColumns(), m.getRows());
    for (int j = 0; j < m.getColumns(); ++j)
        for (int i = 0; i < m.getRows(); ++i) t(j, i) = m(i, j);
    return t;
}

// |got - a b| <= k eps (|a| |b|) element by element, k the inner dimension.
::testing::AssertionResult isProduct(const Matrix<double>& got, const Matrix<double>& a,
                                     const Matrix<double>& b)
{
    // The expected shape comes from the operands: rows of a, columns of b. It is compared before
    // the loops, which index got by these sizes. b is read at rows 0 to k-1, so it needs at least
    // k rows.
    const int m = a.getRows(), n = b.getColumns(), k = a.getColumns();
    if (got.getRows() != m || got.getColumns() != n)
        return ::testing::AssertionFailure() << "shape " << got.getRows() << "x"
                                             << got.getColumns() << ", expected " << m << "x" << n;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) {
            double s = 0.0, bound = 0.0;
            for (int l = 0; l < k; ++l) {
                s += a(i, l) * b(l, j);
                // Summing magnitudes keeps the tolerance from shrinking when terms cancel. For 0.5
                // * 0.5 + (-0.5) * 0.5, s is 0 but bound is 0.5, which allows 2 * eps * 0.5.
                bound += std::fabs(a(i, l) * b(l, j));
            }
            // Where each product is zero the bound is zero too, so got must be exactly zero there.
            if (std::fabs(got(i, j) - s) > k * eps * bound)
                return ::testing::AssertionFailure()
                       << "element (" << i << ", " << j << ") is " << got(i, j) << ", expected "
                       << s << " within " << k * eps * bound;
        }
    return ::testing::AssertionSuccess();
}

// Runs f once and checks both the code and the text of the xmsg it throws. Returning normally is
// reported as a failure; an exception of another type is not caught here and leaves the test body.
template <class F>
void expectXmsg(F f, int code, const char* text)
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

TEST(SparseTranspose, MatchesDense)
{
    unsigned seed = 100;
    // A transpose with no stored elements throws, so each shape and seed used here has to yield at
    // least one nonzero. Keep that in mind when changing either.
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(name(s));
        const Matrix<double> m = randomDense(s, seed++);
        const SparseMatrix<double> a(m);
        const SparseMatrix<double> t = a.transpose();
        EXPECT_TRUE(wellFormed(t));
        // The result's value block has to be exactly as long as the number of elements, with no
        // spare room.
        EXPECT_EQ(t.values.size, a.nonzeros);
        EXPECT_TRUE(sameElements(Matrix<double>(t), denseTranspose(m)));
        // Transposing back must restore the original, which also runs the transpose on an operand
        // that was itself produced by one.
        EXPECT_TRUE(sameElements(Matrix<double>(t.transpose()), m));
    }
}

TEST(SparseTranspose, NoStoredElementsThrowsMinusOne)
{
    Matrix<double> z(3, 2);
    z = 0.0;
    // The exception is a plain int, not an xmsg, so expectXmsg cannot be used. The macro checks
    // the type only, not the value.
    EXPECT_THROW(SparseMatrix<double>(z).transpose(), int);
}

TEST(SparseTimesVector, MatchesDenseWithStridedVector)
{
    unsigned seed = 200;
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(name(s));
        const Matrix<double> m = randomDense(s, seed++);
        // Three rows make neighbouring elements of a row lie 3 apart in column-major storage. Row
        // 1 is taken because randomDense leaves row 2 empty.
        const Matrix<double> xs = randomDense({3, s.cols, 1.0}, seed++);
        const Vector<double> x = xs.row(1);  // stride 3
        // Without this guard a row() that returned contiguous data would silently turn this into a
        // test of stride 1.
        ASSERT_EQ(x.stride, 3);
        const VectorSoft<double> y = SparseMatrix<double>(m) * x;
        ASSERT_EQ(y.getSize(), s.rows);
        // Both vectors are viewed as one-column matrices, so isProduct can check y as a product
        // with n = 1.
        const Matrix<double> xm(Vector<double>(x), false);
        EXPECT_TRUE(isProduct(Matrix<double>(y, false), m, xm));
    }
}

TEST(SparseTimesVector, LengthMismatchThrows)
{
    const SparseMatrix<double> a(randomDense({2, 3, 1.0}, 1));
    // Length 2 equals the row count of the 2 x 3 matrix but not its column count, so a check
    // against the wrong dimension would let it through.
    expectXmsg([&] { a * Vector<double>(2); }, 5, "SparseMatrix * Vector");
}

TEST(SparseProduct, MatchesDense)
{
    unsigned seed = 300;
    for (const Shape& s : shapes())
        for (int n : {1, 6, 29}) {
            SCOPED_TRACE(name(s) + " times " + std::to_string(n) + " columns");
            const Matrix<double> ma = randomDense(s, seed++);
            const Matrix<double> mb = randomDense({s.cols, n, 0.3}, seed++);
            const SparseMatrix<double> a(ma), b(mb);
            // A pair with nothing stored in either operand is left out; a single empty operand
            // still goes through the product.
            if (a.nonzeros + b.nonzeros == 0) continue;
            const SparseMatrix<double> p = a * b;
            EXPECT_TRUE(wellFormed(p));
            EXPECT_TRUE(isProduct(Matrix<double>(p), ma, mb));
        }
}

TEST(SparseProduct, ResultLargerThanTwentyTimesTheOperandsIsEnlarged)
{
    // A column of 100 ones times a row of 100 ones: 10000 elements against a
    // first capacity of 20 * 200 = 4000, so two enlargements (8000, 10000).
    Matrix<double> col(100, 1), row(1, 100);
    col = 1.0;
    row = 1.0;
    const SparseMatrix<double> p = SparseMatrix<double>(col) * SparseMatrix<double>(row);
    EXPECT_EQ(p.nonzeros, 10000);
    // After the second enlargement no spare room remains: the block holds exactly the 100 * 100
    // elements.
    EXPECT_EQ(p.values.size, 10000);
    EXPECT_TRUE(wellFormed(p));
    Matrix<double> ones(100, 100);
    ones = 1.0;
    EXPECT_TRUE(sameElements(Matrix<double>(p), ones));
}

TEST(SparseProduct, DimensionMismatchThrows)
{
    const SparseMatrix<double> a(randomDense({2, 3, 1.0}, 1));
    // The inner dimensions are 3 and 2, so a 2 x 3 matrix cannot be multiplied by itself.
    expectXmsg([&] { a * a; }, 5, "SparseMatrix * SparseMatrix");
}

TEST(SparseSum, MatchesDenseAndKeepsCancelledPositions)
{
    unsigned seed = 400;
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(name(s));
        // The two initialisers run in order, so ma takes seeds 400, 402, ... and mb 401, 403, ...;
        // skipped shapes still use up their pair.
        const Matrix<double> ma = randomDense(s, seed++), mb = randomDense(s, seed++);
        const SparseMatrix<double> a(ma), b(mb);
        if (a.nonzeros + b.nonzeros == 0) continue;
        const SparseMatrix<double> c = a + b;
        EXPECT_TRUE(wellFormed(c));
        Matrix<double> want(s.rows, s.cols);
        for (int j = 0; j < s.cols; ++j)
            for (int i = 0; i < s.rows; ++i) want(i, j) = ma(i, j) + mb(i, j);
        EXPECT_TRUE(sameElements(Matrix<double>(c), want));  // one rounding, exact
    }
    const SparseMatrix<double> a(randomDense({4, 5, 0.7}, 9));
    // Equal patterns with opposite values make each sum exactly 0.0, so the count would fall to 0
    // if addition dropped zero results.
    const SparseMatrix<double> c = a + (-a);
    EXPECT_EQ(c.nonzeros, a.nonzeros);  // the pattern is the union, zeros and all
}

TEST(SparseSum, DimensionMismatchThrowsBeforeAllocating)
{
    const SparseMatrix<double> a(randomDense({2, 3, 1.0}, 1)), b(randomDense({3, 2, 1.0}, 2));
    expectXmsg([&] { a + b; }, 5, "SparseMatrix + SparseMatrix");
    // Here only the row count differs (2 against 3), whereas above both dimensions do, so
    // comparing columns alone would not be enough.
    const SparseMatrix<double> c(randomDense({3, 3, 1.0}, 2));
    expectXmsg([&] { a + c; }, 5, "SparseMatrix + SparseMatrix");
    // The left operand must still be intact after both failed additions.
    EXPECT_TRUE(wellFormed(a));
}

TEST(SparseStacking, MatchesDense)
{
    unsigned seed = 500;
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(name(s));
        const Matrix<double> ma = randomDense(s, seed++);
        // The appended blocks differ in size from a, by 2 rows and by 3 columns, so an offset
        // taken from the wrong operand shows up as misplaced elements.
        const Matrix<double> mb = randomDense({s.rows + 2, s.cols, 0.4}, seed++);
        const Matrix<double> mc = randomDense({s.rows, s.cols + 3, 0.4}, seed++);
        const SparseMatrix<double> a(ma), b(mb), c(mc);
        const SparseMatrix<double> bottom = a.appendToBottom(b);
        EXPECT_TRUE(wellFormed(bottom));
        // For the 5 x 3 shape this is 12 rows: 0 to 4 come from ma and 5 to 11 from mb.
        Matrix<double> wantBottom(2 * s.rows + 2, s.cols);
        for (int j = 0; j < s.cols; ++j)
            for (int i = 0; i < 2 * s.rows + 2; ++i)
                wantBottom(i, j) = i < s.rows ? ma(i, j) : mb(i - s.rows, j);
        EXPECT_TRUE(sameElements(Matrix<double>(bottom), wantBottom));
        const SparseMatrix<double> right = a.appendToRight(c);
        EXPECT_TRUE(wellFormed(right));
        Matrix<double> wantRight(s.rows, 2 * s.cols + 3);
        for (int j = 0; j < 2 * s.cols + 3; ++j)
            for (int i = 0; i < s.rows; ++i)
                wantRight(i, j) = j < s.cols ? ma(i, j) : mc(i, j - s.cols);
        EXPECT_TRUE(sameElements(Matrix<double>(right), wantRight));
    }
}

TEST(SparseStacking, DimensionMismatchThrows)
{
    // One pair serves both cases: the column counts 3 and 2 rule out stacking below, the row
    // counts 2 and 3 rule out stacking to the right.
    const SparseMatrix<double> a(randomDense({2, 3, 1.0}, 1)), b(randomDense({3, 2, 1.0}, 2));
    expectXmsg([&] { a.appendToBottom(b); }, 5, "SparseMatrix appendToBottom");
    expectXmsg([&] { a.appendToRight(b); }, 5, "SparseMatrix appendToRight");
}

TEST(SparseValues, ScalingNegationAndQueries)
{
    const Matrix<double> m = randomDense({7, 6, 0.5}, 600);
    SparseMatrix<double> a(m);
    const VectorSoft<double> v = a.getValues();
    ASSERT_EQ(v.getSize(), a.nonzeros);
    for (int k = 0; k < a.nonzeros; ++k) EXPECT_EQ(v[k], a.values.data[k]);

    // Created before the in-place operations and compared after them: it must show the scaled
    // values, because it shares a's storage.
    SparseMatrix<double> sharer(a, false);
    a *= -3.0;
    a.scaleRow(1, 0.5);
    a.scaleRow(6, 2.0);
    Matrix<double> want(m);
    // Exact comparison is possible because 0.5 and 2.0 only change the exponent; the product with
    // -3.0 is the one step that rounds, and it does so identically on both sides.
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 7; ++i)
            want(i, j) = m(i, j) * -3.0 * (i == 1 ? 0.5 : i == 6 ? 2.0 : 1.0);
    EXPECT_TRUE(sameElements(Matrix<double>(a), want));
    EXPECT_TRUE(sameElements(Matrix<double>(sharer), want));

    const SparseMatrix<double> n = -a;
    // Negation must give the result its own values, or the later diagonal check on a would see
    // changed signs.
    EXPECT_NE(n.values.data, a.values.data);
    // From here want holds the elements of -a, which is why the diagonal check multiplies by -1.0
    // to get back to a.
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 7; ++i) want(i, j) = -want(i, j);
    EXPECT_TRUE(sameElements(Matrix<double>(n), want));

    const VectorSoft<double> d = a.getDiagonal();
    // The diagonal has one entry per row, 7 for this 7 x 6 matrix. Row 6 has no diagonal position
    // and must read 0.0.
    ASSERT_EQ(d.getSize(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(d[i], i < 6 ? want(i, i) * -1.0 : 0.0) << "row " << i;
}

TEST(SparseValues, NegatingAStoredZeroGivesNegativeZero)
{
    const int ri[] = {0, 1}, ci[] = {0, 1};
    const double v[] = {0.0, 2.0};
    const SparseMatrix<double> n = -SparseMatrix<double>::fromTriplets(2, 2, 2, ri, ci, v);
    EXPECT_EQ(n.values.data[0], 0.0);
    // -0.0 compares equal to 0.0, so only the sign bit tells them apart. Negating by 0.0 - v would
    // give +0.0 and fail here.
    EXPECT_TRUE(std::signbit(n.values.data[0]));
    EXPECT_EQ(n.values.data[1], -2.0);
}

TEST(SparseBottomRightDiagonal, OverwritesStoredDiagonalOfTheLastRows)
{
    // 4 x 4 with diagonal (1, 2, ., 4) stored, row 2 without its diagonal.
    const int ri[] = {0, 1, 1, 2, 3, 3}, ci[] = {0, 1, 3, 0, 1, 3};
    const double v[] = {1.0, 2.0, 5.0, 6.0, 7.0, 4.0};
    SparseMatrix<double> a = SparseMatrix<double>::fromTriplets(4, 4, 6, ri, ci, v);
    const SparseMatrix<double> before(a);
    Matrix<double> qs(2, 3);
    qs(0, 0) = 10.0; qs(0, 1) = 20.0; qs(0, 2) = 30.0;  // q = (10, 20, 30), stride 2
    // Three entries on 4 rows start at row 4 - 3 = 1: 10 goes to row 1, 20 to row 2 and 30 to row
    // 3, while element (0, 0) keeps its 1.
    SparseMatrix<double>& r = a.updateBottomRightDiagonal(qs.row(0));
    EXPECT_EQ(&r, &a);
    Matrix<double> want(before);
    want(1, 1) = 10.0;  // row 2 has no stored diagonal: 20 is dropped
    want(3, 3) = 30.0;
    EXPECT_TRUE(sameElements(Matrix<double>(a), want));
    EXPECT_EQ(a.nonzeros, before.nonzeros);
    EXPECT_TRUE(wellFormed(a));
    // Five entries do not fit the 4 rows, so the call must be refused.
    expectXmsg([&] { a.updateBottomRightDiagonal(Vector<double>(5)); }, 5,
               "SparseMatrix updateBottomRightDiagonal");
}

TEST(SparseComposition, SaddlePointMatrixFromItsBlocks)
{
    // [Q C'; -C diag(g)] assembled from sparse blocks, then its bottom-right
    // diagonal refreshed, against the same matrix built densely.
    const int n = 9, m = 5;
    const Matrix<double> mq = randomDense({n, n, 0.4}, 700), mc = randomDense({m, n, 0.5}, 701);
    Vector<double> g(m), g2(m);
    // g runs from 1 to 5 and g2 from -1 to -3. Neither contains a zero and their signs differ, so
    // a diagonal entry missed by the refresh is noticed.
    for (int i = 0; i < m; ++i) {
        g[i] = 1.0 + i;
        g2[i] = -0.5 * i - 1.0;
    }
    const SparseMatrix<double> q(mq), c(mc);
    // Each block row is joined sideways first, giving 9 x 14 and 5 x 14; only then do the column
    // counts agree for stacking.
    SparseMatrix<double> k = q.appendToRight(c.transpose())
                                 .appendToBottom((-c).appendToRight(QoMathLA::sparseDiagonal(g)));
    EXPECT_TRUE(wellFormed(k));
    Matrix<double> want(n + m, n + m);
    want = 0.0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) want(i, j) = mq(i, j);
        for (int i = 0; i < m; ++i) {
            want(n + i, j) = -mc(i, j);
            want(j, n + i) = mc(i, j);
        }
    }
    for (int i = 0; i < m; ++i) want(n + i, n + i) = g[i];
    EXPECT_TRUE(sameElements(Matrix<double>(k), want));
    // g2 has 5 entries, so only rows 9 to 13 of the 14 may change and the diagonal of Q stays as
    // it was.
    k.updateBottomRightDiagonal(g2);
    for (int i = 0; i < m; ++i) want(n + i, n + i) = g2[i];
    EXPECT_TRUE(sameElements(Matrix<double>(k), want));
}
