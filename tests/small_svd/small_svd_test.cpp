// The kernel DGESVD on orders up to 4, checked against the system LAPACK's
// dgesvd: singular values within a few ulps of the largest, and the
// factors orthogonal and reproducing A, judged relative to the order and
// machine precision.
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

const double eps = DBL_EPSILON;
#ifndef TOLF
#define TOLF 4
#endif

struct Decomposition {
    std::vector<double> u, s, vt;
    int info = 0;
};

// The kernel as the matrix SVD calls it: JOBU 'O', JOBVT 'A' or 'N',
// four times the minimal workspace.
Decomposition kernelSVD(int m, int n, std::vector<double> a, bool wantVt)
{
    const int mn = std::min(m, n);
    int lwork = 4 * std::max({1, 5 * mn - 4, 3 * mn + std::max(m, n)});
    std::vector<double> work(lwork);
    Decomposition d;
    d.s.assign(n, -1.0);
    d.vt.assign(static_cast<std::size_t>(n) * n, 0.0);
    double none = 0;
    int one = 1, ldvt = wantVt ? n : 1;
    DGESVD("O", 1, wantVt ? "A" : "N", 1, &m, &n, a.data(), &m, d.s.data(), &none, &one,
           wantVt ? d.vt.data() : &none, &ldvt, work.data(), &lwork, &d.info);
    d.u = a;
    return d;
}

// Singular values by the system LAPACK.
std::vector<double> lapackValues(int m, int n, std::vector<double> a, int* info = nullptr)
{
    const int mn = std::min(m, n);
    int lwork = 4 * std::max({1, 5 * mn, 3 * mn + std::max(m, n)});
    std::vector<double> work(lwork), s(mn);
    double none = 0;
    int one = 1, inf = 0;
    dgesvd_("N", "N", &m, &n, a.data(), &m, s.data(), &none, &one, &none, &one, work.data(), &lwork,
            &inf, 1, 1);
    if (info) *info = inf;
    return s;
}

double maxAbs(const std::vector<double>& a)
{
    double t = 0;
    for (double x : a) t = std::max(t, std::fabs(x));
    return t;
}

// Checks s against LAPACK, U'U = I, V V' = I and A = U S V'.
void checkDecomposition(int m, int n, const std::vector<double>& a, const char* kind)
{
    SCOPED_TRACE(testing::Message() << kind << " " << m << " x " << n);
    const Decomposition d = kernelSVD(m, n, a, true);
    ASSERT_EQ(d.info, 0);
    const std::vector<double> ref = lapackValues(m, n, a);
    const double anorm = std::max(maxAbs(a), DBL_MIN);
    const int mn = std::min(m, n);
    const double scale = std::max(m, n) * eps * ref[0];
    for (int i = 0; i < mn; ++i) {
        if (i > 0) {
            EXPECT_GE(d.s[i - 1], d.s[i]) << "singular values must not increase";
        }
        EXPECT_LE(std::fabs(d.s[i] - ref[i]), TOLF * scale + DBL_MIN)
            << "s[" << i << "] = " << d.s[i] << ", LAPACK gives " << ref[i];
    }
    if (m < n) return; // wide matrices take LAPACK's own route

    double orthU = 0, orthV = 0, resid = 0;
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
            double uu = 0, vv = 0;
            for (int i = 0; i < m; ++i) uu += d.u[p * m + i] * d.u[q * m + i];
            for (int i = 0; i < n; ++i) vv += d.vt[i * n + p] * d.vt[i * n + q];
            orthU = std::max(orthU, std::fabs(uu - (p == q)));
            orthV = std::max(orthV, std::fabs(vv - (p == q)));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) {
            double x = 0;
            for (int p = 0; p < n; ++p) x += d.u[p * m + i] * d.s[p] * d.vt[j * n + p];
            resid = std::max(resid, std::fabs(x - a[j * m + i]));
        }
    EXPECT_LT(orthU / (m * eps), 10.0) << "U'U - I too large: " << orthU;
    EXPECT_LT(orthV / (n * eps), 10.0) << "VV' - I too large: " << orthV;
    EXPECT_LT(resid / (n * eps * anorm), 10.0) << "A - U S V' too large: " << resid;

    // Without V the values and U are the same.
    const Decomposition d2 = kernelSVD(m, n, a, false);
    EXPECT_EQ(d2.info, 0);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d2.s[i], d.s[i]);
}

using Generator = std::vector<double> (*)(int m, int n, std::mt19937& rng);

std::vector<double> uniform(int m, int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> a(static_cast<std::size_t>(m) * n);
    for (double& x : a) x = u(rng);
    return a;
}

// Rank one less than full, plus noise at the 1e-13 level.
std::vector<double> nearlySingular(int m, int n, std::mt19937& rng)
{
    std::vector<double> a = uniform(m, n, rng);
    std::uniform_real_distribution<double> u(-1, 1);
    const double w = u(rng);
    for (int i = 0; i < m; ++i) {
        const double second = n > 2 ? 0.5 * a[m + i] : 0.0;
        a[(n - 1) * m + i] = w * a[i] + second + 1e-13 * u(rng);
    }
    return a;
}

// Exactly repeated column: a zero singular value.
std::vector<double> repeatedColumn(int m, int n, std::mt19937& rng)
{
    std::vector<double> a = uniform(m, n, rng);
    for (int i = 0; i < m; ++i) a[(n - 1) * m + i] = a[i];
    return a;
}

// Rows graded over sixteen orders of magnitude.
std::vector<double> graded(int m, int n, std::mt19937& rng)
{
    std::vector<double> a = uniform(m, n, rng);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i)
            a[j * m + i] *= std::pow(10.0, 8.0 - 16.0 * i / std::max(m - 1, 1));
    return a;
}

std::vector<double> huge(int m, int n, std::mt19937& rng)
{
    std::vector<double> a = uniform(m, n, rng);
    for (double& x : a) x *= 1e300;
    return a;
}

std::vector<double> tiny(int m, int n, std::mt19937& rng)
{
    std::vector<double> a = uniform(m, n, rng);
    for (double& x : a) x *= 1e-300;
    return a;
}

std::vector<double> zeroColumn(int m, int n, std::mt19937& rng)
{
    std::vector<double> a = uniform(m, n, rng);
    for (int i = 0; i < m; ++i) a[i] = 0.0;
    return a;
}

std::vector<double> zero(int m, int n, std::mt19937&)
{
    return std::vector<double>(static_cast<std::size_t>(m) * n, 0.0);
}

TEST(SmallSVD, MatchesLapackOnEveryShapeAndKind)
{
    const struct {
        const char* name;
        Generator make;
        int trials;
    } kinds[] = {{"uniform", uniform, 200},
                 {"nearly singular", nearlySingular, 100},
                 {"repeated column", repeatedColumn, 50},
                 {"graded", graded, 50},
                 {"huge", huge, 20},
                 {"tiny", tiny, 20},
                 {"zero column", zeroColumn, 20},
                 {"zero", zero, 1}};
    std::mt19937 rng(2024);
    for (int m = 1; m <= 4; ++m)
        for (int n = 1; n <= 4; ++n)
            for (const auto& kind : kinds)
                for (int t = 0; t < kind.trials; ++t) {
                    checkDecomposition(m, n, kind.make(m, n, rng), kind.name);
                    if (HasFailure()) return;
                }
}

TEST(SmallSVD, DiagonalValuesAreExact)
{
    const Decomposition d = kernelSVD(2, 2, {3, 0, 0, 4}, true);
    EXPECT_EQ(d.s[0], 4.0);
    EXPECT_EQ(d.s[1], 3.0);
    // U and V' are signed permutations with U S V' = diag(3, 4).
    EXPECT_EQ(std::fabs(d.u[1]) * std::fabs(d.vt[2]), 1.0);
}

TEST(SmallSVD, NonFiniteMatricesAreRefused)
{
    // The system dgesvd never returns on some of these (3 x 3 with an
    // infinity); the kernel reports INFO = 1 and leaves A alone.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf})
        for (int n = 1; n <= 6; ++n) {
            std::vector<double> a(n * n, 1.0);
            a[n * n / 2] = bad;
            const Decomposition d = kernelSVD(n, n, a, true);
            EXPECT_EQ(d.info, 1) << n << " x " << n << " holding " << bad;
        }
}

TEST(SmallSVD, BadArgumentsBehaveAsLapack)
{
    int m = 2, n = 2, one = 1, lwork = 32;
    double work[32], none = 0;
    // lda < m is refused with INFO = -6, a short workspace with -13.
    int lda = 1, bad = 0;
    lwork = 16;
    double b[4] = {1, 2, 3, 4}, s[2];
    DGESVD("O", 1, "N", 1, &m, &n, b, &lda, s, &none, &one, &none, &one, work, &lwork, &bad);
    EXPECT_EQ(bad, -6);
    lda = 2;
    lwork = 2;
    DGESVD("O", 1, "N", 1, &m, &n, b, &lda, s, &none, &one, &none, &one, work, &lwork, &bad);
    EXPECT_EQ(bad, -13);

    // A workspace query is answered.
    lwork = -1;
    DGESVD("O", 1, "N", 1, &m, &n, b, &lda, s, &none, &one, &none, &one, work, &lwork, &bad);
    EXPECT_EQ(bad, 0);
    EXPECT_GE(work[0], 8.0);
}

} // namespace
