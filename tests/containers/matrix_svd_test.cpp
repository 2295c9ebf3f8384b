// Matrix SVD: reconstruction and orthogonality on random shapes, known
// singular values, the small cases and the failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dense_fixtures.h"

using namespace QoMathLA;

namespace {

// Frobenius norm of the m x n logical matrix.
double frobenius(const Matrix<double>& A)
{
    double s = 0.0;
    for (int j = 0; j < A.getColumns(); ++j)
        for (int i = 0; i < A.getRows(); ++i) s += A(i, j) * A(i, j);
    return std::sqrt(s);
}

// ||I - Q'Q||_F / (eps max(m, n)) over the first k columns of Q.
double orthogonality(const Matrix<double>& Q, int k, int scale)
{
    double s = 0.0;
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b) {
            double d = (a == b) ? -1.0 : 0.0;
            for (int i = 0; i < Q.getRows(); ++i) d += Q(i, a) * Q(i, b);
            s += d * d;
        }
    return std::sqrt(s) / (DBL_EPSILON * scale);
}

// ||A - U diag(s) V'||_F / (||A||_F eps max(m, n)), U the first min(m, n)
// columns of the decomposed matrix.
double reconstruction(const Matrix<double>& A, const Matrix<double>& U, const Vector<double>& s,
                      const Matrix<double>& V)
{
    const int m = A.getRows(), n = A.getColumns(), k = std::min(m, n);
    double r = 0.0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) {
            double d = A(i, j);
            for (int l = 0; l < k; ++l) d -= U(i, l) * s[l] * V(j, l);
            r += d * d;
        }
    const double normA = frobenius(A);
    return std::sqrt(r) / ((normA > 0 ? normA : 1.0) * DBL_EPSILON * std::max(m, n));
}

// Applies the Householder reflector I - 2 w w'/w'w to the rows (left) or
// columns (right) of A.
void reflect(Matrix<double>& A, const Vector<double>& w, bool left)
{
    const double ww = w * w;
    const int m = A.getRows(), n = A.getColumns();
    if (left) {
        for (int j = 0; j < n; ++j) {
            double d = 0.0;
            for (int i = 0; i < m; ++i) d += w[i] * A(i, j);
            for (int i = 0; i < m; ++i) A(i, j) -= 2.0 * d / ww * w[i];
        }
    } else {
        for (int i = 0; i < m; ++i) {
            double d = 0.0;
            for (int j = 0; j < n; ++j) d += A(i, j) * w[j];
            for (int j = 0; j < n; ++j) A(i, j) -= 2.0 * d / ww * w[j];
        }
    }
}

void expectDecomposition(const Matrix<double>& A, unsigned trace)
{
    const int m = A.getRows(), n = A.getColumns(), k = std::min(m, n);
    SCOPED_TRACE(::testing::Message() << m << " x " << n << " (seed " << trace << ")");
    Vector<double> s;
    Matrix<double> V;
    const Matrix<double> U = A.computeSVD(s, V, 30, true);
    ASSERT_EQ(s.getSize(), n);
    ASSERT_EQ(V.getRows(), n);
    ASSERT_EQ(V.getColumns(), n);
    EXPECT_FALSE(V.transposed);
    ASSERT_EQ(U.getRows(), m);
    ASSERT_EQ(U.getColumns(), n);
    for (int i = 0; i < k; ++i) {
        EXPECT_GE(s[i], 0.0) << "s[" << i << "]";
        if (i > 0) {
            EXPECT_LE(s[i], s[i - 1]) << "singular values out of order at " << i;
        }
    }
    for (int i = k; i < n; ++i) {
        EXPECT_EQ(s[i], 0.0) << "s[" << i << "] beyond min(m, n)";
        for (int r = 0; r < m; ++r) EXPECT_EQ(U(r, i), 0.0) << "U(" << r << ", " << i << ")";
    }
    EXPECT_LT(reconstruction(A, U, s, V), 30.0) << "A != U diag(s) V'";
    EXPECT_LT(orthogonality(U, k, std::max(m, n)), 30.0) << "U'U != I";
    EXPECT_LT(orthogonality(V, n, std::max(m, n)), 30.0) << "V'V != I";
}

} // namespace

TEST(MatrixSVD, RandomShapesReconstructAndAreOrthogonal)
{
    const int shapes[][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 4}, {4, 1}, {2, 3},
                             {3, 2}, {5, 8}, {8, 5}, {20, 20}, {31, 7}, {7, 31}};
    unsigned seed = 1;
    for (const auto& sh : shapes) {
        expectDecomposition(qotest::randomMatrix(sh[0], sh[1], seed), seed);
        ++seed;
    }
    // on a sub-matrix view whose leading dimension exceeds its rows
    Matrix<double> big = qotest::randomMatrix(9, 8, 99);
    expectDecomposition(big(Range(2, 7), Range(1, 4)), 99);
}

// A = H1 diag(sigma) H2 with Householder reflectors H1, H2 has the singular
// values sigma; graded values down to 1e-12 must be resolved to eps sigma_1.
TEST(MatrixSVD, KnownSingularValues)
{
    const int shapes[][2] = {{6, 6}, {9, 4}, {4, 9}};
    for (const auto& sh : shapes) {
        const int m = sh[0], n = sh[1], k = std::min(m, n);
        std::vector<double> sigma(k);
        for (int i = 0; i < k; ++i) sigma[i] = std::pow(10.0, -12.0 * i / (k - 1));
        Matrix<double> A(m, n);
        A.fill(0.0);
        for (int i = 0; i < k; ++i) A(i, i) = sigma[i];
        reflect(A, qotest::randomVector(m, 7 + m), true);
        reflect(A, qotest::randomVector(n, 8 + n), false);
        Vector<double> s;
        Matrix<double> V;
        A.computeSVD(s, V, 30, false);
        for (int i = 0; i < k; ++i)
            EXPECT_LE(std::fabs(s[i] - sigma[i]), 30.0 * DBL_EPSILON * std::max(m, n) * sigma[0])
                << m << " x " << n << ": s[" << i << "] = " << s[i] << ", expected " << sigma[i];
    }
}

TEST(MatrixSVD, SmallCases)
{
    const double d[] = {3, 0, 0, 4};
    Matrix<double> D(2, 2, d);
    Vector<double> s;
    Matrix<double> V;
    D.SVD(s, V, 30, true);
    ASSERT_EQ(s.getSize(), 2);
    EXPECT_NEAR(s[0], 4.0, 4 * DBL_EPSILON);
    EXPECT_NEAR(s[1], 3.0, 4 * DBL_EPSILON);

    // 2 x 3: three values, the last 0, the third column of A zeroed
    Matrix<double> W = qotest::randomMatrix(2, 3, 4);
    Matrix<double>& same = W.SVD(s, V, 30, false);
    EXPECT_EQ(&same, &W);
    ASSERT_EQ(s.getSize(), 3);
    EXPECT_EQ(s[2], 0.0);
    EXPECT_EQ(W(0, 2), 0.0);
    EXPECT_EQ(W(1, 2), 0.0);

    // 3 x 2: two values, V is 2 x 2
    Matrix<double> T = qotest::randomMatrix(3, 2, 5);
    T.SVD(s, V, 30, true);
    EXPECT_EQ(s.getSize(), 2);
    EXPECT_EQ(V.getRows(), 2);
    EXPECT_EQ(V.getColumns(), 2);
}

TEST(MatrixSVD, WithoutVectorsVIsUntouched)
{
    Matrix<double> V(1, 1);
    V(0, 0) = 42.0;
    const double* block = V.storage.data;
    Vector<double> s;
    Matrix<double> A = qotest::randomMatrix(3, 3, 6);
    A.SVD(s, V, 30, false);
    EXPECT_EQ(V.storage.data, block);
    EXPECT_EQ(V.getRows(), 1);
    EXPECT_EQ(V(0, 0), 42.0);
}

TEST(MatrixSVD, ComputeSVDLeavesItsMatrixAlone)
{
    const Matrix<double> A = qotest::randomMatrix(4, 3, 8);
    const Matrix<double> before(A);
    Vector<double> s;
    Matrix<double> V;
    const Matrix<double> U = A.computeSVD(s, V, 30, true);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(A(i, j), before(i, j));
    EXPECT_NE(U.storage.data, A.storage.data);
    EXPECT_EQ(*U.storage.refCount, 1);
    // U is the in-place result: the same as applying SVD to a copy
    Matrix<double> C(A);
    Vector<double> s2;
    Matrix<double> V2;
    C.SVD(s2, V2, 30, true);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(U(i, j), C(i, j));
}

TEST(MatrixSVD, TransposedMatrixIsRefusedAfterTheOutputsAreReplaced)
{
    Matrix<double> stored = qotest::randomMatrix(3, 2, 9);
    Matrix<double> A = stored.getTranspose();
    const Matrix<double> before(stored);
    Vector<double> s = qotest::vec({7});
    Matrix<double> V(1, 1);
    try {
        A.SVD(s, V, 30, true);
        ADD_FAILURE() << "expected xmsg 9";
    } catch (const xmsg& e) {
        EXPECT_EQ(e.code, 9);
        EXPECT_EQ(e.message, "Matrix: get data for Fortran call");
    }
    EXPECT_EQ(s.getSize(), 3);
    EXPECT_EQ(V.getRows(), 3);
    EXPECT_EQ(V.getColumns(), 3);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(stored(i, j), before(i, j));
}

// An empty matrix gives zero singular values and the identity as V rather
// than anything the kernel would leave unset.
TEST(MatrixSVD, EmptyMatrices)
{
    Matrix<double> big = qotest::randomMatrix(4, 4, 10);
    const Matrix<double> cases[] = {Matrix<double>(0, 3), big(Range(1, 0), Range(0, 2)),
                                    Matrix<double>(2, 0)};
    for (const Matrix<double>& c : cases) {
        Matrix<double> A(c, false);
        const int n = A.getColumns();
        SCOPED_TRACE(::testing::Message() << A.getRows() << " x " << n << ", ld " << A.rows);
        Vector<double> s;
        Matrix<double> V;
        A.SVD(s, V, 30, true);
        ASSERT_EQ(s.getSize(), n);
        ASSERT_EQ(V.getRows(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(s[i], 0.0);
            for (int j = 0; j < n; ++j) EXPECT_EQ(V(i, j), i == j ? 1.0 : 0.0);
        }
    }
}

// A NaN makes the kernel fail; an infinity would keep it from returning.
// Both end in xmsg 11 with the outputs already replaced.
TEST(MatrixSVD, NonFiniteEntriesFailWithCode11)
{
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        Matrix<double> A = qotest::randomMatrix(3, 3, 11);
        A(1, 2) = bad;
        Vector<double> s;
        Matrix<double> V;
        try {
            A.SVD(s, V, 30, true);
            ADD_FAILURE() << "expected xmsg 11 for " << bad;
        } catch (const xmsg& e) {
            EXPECT_EQ(e.code, 11);
            EXPECT_EQ(e.message, "Matrix SVD");
        }
        EXPECT_EQ(s.getSize(), 3);
        EXPECT_EQ(V.getRows(), 3);
    }
}
