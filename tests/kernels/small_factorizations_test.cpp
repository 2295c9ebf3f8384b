// DGETRF/DGETRS and MYDPOTRF/DPOTRS on orders on both sides of the kernels'
// own small-order loops: residuals at machine precision, the pivots the
// system LAPACK chooses, and the failure INFO it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "controlutility/fortran_abi.h"
#include "kernels/blas_lapack.h"

namespace {

// A square matrix of order n in a buffer that may have more rows than the matrix; the extra rows
// reveal accesses outside it.
struct Dense {
    int n, lda;
    std::vector<double> a;  // column-major, lda >= n, padding left as NaN
    // Entry (1, 2) with lda = 5 is a[11]. The cast makes the product use std::size_t instead of
    // int.
    double& at(int i, int j) { return a[i + static_cast<std::size_t>(j) * lda]; }
    double at(int i, int j) const { return a[i + static_cast<std::size_t>(j) * lda]; }
};

// The same arguments give the same matrix; pad is the number of unused rows below each column.
Dense randomMatrix(int n, int pad, unsigned seed, bool spd)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // The whole buffer starts as NaN and the loops below fill only the n x n part. A kernel that
    // used the padding in its arithmetic would spread NaN into its result.
    Dense m{n, n + pad, std::vector<double>(static_cast<std::size_t>(n + pad) * n,
                                            std::numeric_limits<double>::quiet_NaN())};
    std::vector<double> g(static_cast<std::size_t>(n) * n);
    for (double& x : g) x = u(rng);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double v = g[i + static_cast<std::size_t>(j) * n];
            if (spd) {  // G G' + I
                v = i == j ? 1.0 : 0.0;
                for (int k = 0; k < n; ++k) v += g[i + k * static_cast<std::size_t>(n)] * g[j + k * static_cast<std::size_t>(n)];
            }
            m.at(i, j) = v;
        }
    return m;
}

// The largest absolute row sum, for example 7 for rows (1, -2) and (3, 4). It stops at n, so the
// NaN padding stays out.
double normInf(const Dense& m)
{
    double r = 0.0;
    for (int i = 0; i < m.n; ++i) {
        double s = 0.0;
        for (int j = 0; j < m.n; ++j) s += std::fabs(m.at(i, j));
        r = std::max(r, s);
    }
    return r;
}

// ||A x - b||_inf / (n ||A||_inf ||x||_inf eps) for each column.
double worstResidual(const Dense& A, const std::vector<double>& b, const std::vector<double>& x,
                     int nrhs, int ldb)
{
    double worst = 0.0;
    for (int c = 0; c < nrhs; ++c) {
        double r = 0.0, xn = 0.0;
        for (int i = 0; i < A.n; ++i) {
            // Starts at -b and adds A x, which leaves the residual of row i. Columns of b and x
            // are ldb apart.
            double s = -b[i + c * static_cast<std::size_t>(ldb)];
            for (int j = 0; j < A.n; ++j) s += A.at(i, j) * x[j + c * static_cast<std::size_t>(ldb)];
            r = std::max(r, std::fabs(s));
            xn = std::max(xn, std::fabs(x[i + c * static_cast<std::size_t>(ldb)]));
        }
        // Scaled this way, a stable solve gives a small number whatever the order or size of A;
        // the tests allow up to 10. The solution column must not be zero, as xn is a divisor.
        worst = std::max(worst, r / (A.n * normInf(A) * xn * DBL_EPSILON));
    }
    return worst;
}

// The parameter is the matrix order.
class SmallFactorizations : public ::testing::TestWithParam<int> {};

TEST_P(SmallFactorizations, GaussianSolvesWithLapacksPivots)
{
    const int n = GetParam(), nrhs = 3, pad = 3;
    const Dense A = randomMatrix(n, pad, 100 + n, false);
    // The factorizations overwrite their input, so each gets a copy and A stays intact for the
    // residual.
    Dense lu = A, ref = A;
    std::vector<int> piv(n), refPiv(n);
    // -99 is neither success nor a code expected here, so an INFO left unset is noticed.
    int info = -99, refInfo = -99;
    DGETRF(&n, &n, lu.a.data(), &lu.lda, piv.data(), &info);
    dgetrf_(&n, &n, ref.a.data(), &ref.lda, refPiv.data(), &refInfo);
    ASSERT_EQ(info, 0) << "a random matrix of order " << n << " is nonsingular";
    EXPECT_EQ(piv, refPiv) << "order " << n << ": the interchanges of the system DGETRF";
    // One spare row below each right-hand side, filled by the same loop and compared after the
    // solve.
    const int ldb = n + 1;
    std::vector<double> b(static_cast<std::size_t>(ldb) * nrhs);
    for (std::size_t k = 0; k < b.size(); ++k) b[k] = std::sin(1.0 + k);
    std::vector<double> x = b;
    DGETRS("N", 1, &n, &nrhs, lu.a.data(), &lu.lda, piv.data(), x.data(), &ldb, &info);
    ASSERT_EQ(info, 0);
    EXPECT_LT(worstResidual(A, b, x, nrhs, ldb), 10.0) << "order " << n;
    for (int c = 0; c < nrhs; ++c)
        EXPECT_EQ(x[n + c * static_cast<std::size_t>(ldb)], b[n + c * static_cast<std::size_t>(ldb)])
            << "the row of B beyond the order is not touched";
    // A write to the padding would replace its NaN.
    for (int j = 0; j < n; ++j)
        for (int i = n; i < lu.lda; ++i) EXPECT_TRUE(std::isnan(lu.at(i, j))) << "padding written";
}

TEST_P(SmallFactorizations, CholeskySolvesFromTheUpperTriangle)
{
    const int n = GetParam(), nrhs = 2, pad = 2;
    const Dense A = randomMatrix(n, pad, 200 + n, true);
    Dense u = A;
    // Large enough that its square overflows, so a kernel that used this triangle would ruin the
    // factor or the solution. It stays in place for DPOTRS too.
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n; ++i) u.at(i, j) = 1.0e300;  // lower triangle never read
    int info = -99, block = 0;
    MYDPOTRF("U", 1, &n, u.a.data(), &u.lda, &block, &info);
    ASSERT_EQ(info, 0) << "G G' + I of order " << n << " is positive definite";
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n; ++i) EXPECT_EQ(u.at(i, j), 1.0e300) << "lower triangle written";
    const int ldb = n;
    std::vector<double> b(static_cast<std::size_t>(ldb) * nrhs);
    for (std::size_t k = 0; k < b.size(); ++k) b[k] = std::cos(2.0 + k);
    std::vector<double> x = b;
    DPOTRS("U", 1, &n, &nrhs, u.a.data(), &u.lda, x.data(), &ldb, &info);
    ASSERT_EQ(info, 0);
    EXPECT_LT(worstResidual(A, b, x, nrhs, ldb), 10.0) << "order " << n;
}

TEST_P(SmallFactorizations, FailuresNameTheMinorOrPivot)
{
    const int n = GetParam();
    if (n < 3) GTEST_SKIP() << "needs a third row";
    // Cholesky: the leading 2 x 2 is positive definite, the third minor is
    // not (A(2, 2) far below what rows 0 and 1 need); a NaN there as well.
    for (double third : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        // Built anew for each value, because the previous factorization has overwritten it.
        Dense A = randomMatrix(n, 0, 300 + n, true);
        A.at(2, 2) = third;
        int info = -99, block = 0;
        MYDPOTRF("U", 1, &n, A.a.data(), &A.lda, &block, &info);
        // INFO counts from 1, so the third minor is 3. The NaN case needs care in the kernel: a
        // test such as d <= 0 is false for NaN and would let it through.
        EXPECT_EQ(info, 3) << "order " << n << ", A(2,2) = " << third;
    }
    // Gaussian: a zero third column leaves U(2, 2) exactly zero; the
    // factorization reports it as the system DGETRF does.
    Dense A = randomMatrix(n, 0, 400 + n, false);
    // Interchanges and updates of a zero column leave it zero, so the third pivot is exactly zero
    // with no rounding involved.
    for (int i = 0; i < n; ++i) A.at(i, 2) = 0.0;
    Dense ref = A;
    std::vector<int> piv(n), refPiv(n);
    int info = -99, refInfo = -99;
    DGETRF(&n, &n, A.a.data(), &A.lda, piv.data(), &info);
    dgetrf_(&n, &n, ref.a.data(), &ref.lda, refPiv.data(), &refInfo);
    // In orders above 3 elimination goes on past the zero pivot, and INFO must still name the
    // first one.
    EXPECT_EQ(info, refInfo) << "order " << n;
    EXPECT_EQ(info, 3) << "order " << n << ": column 2 is zero";
}

// Orders below, at and above the loops' limits (24 for LU, 32 for Cholesky).
INSTANTIATE_TEST_SUITE_P(Orders, SmallFactorizations,
                         ::testing::Values(1, 2, 3, 10, 23, 24, 25, 32, 33, 40));

} // namespace
