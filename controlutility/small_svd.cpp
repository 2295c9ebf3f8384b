// One-sided (Hestenes) Jacobi SVD for matrices of order up to 4.
//
// For the 2 x 2 to 4 x 4 candidates of the gain-matrix analysis LAPACK's
// bidiagonal route spends most of its time in set-up; here the columns of
// A are rotated pairwise until every pair is orthogonal to working
// precision. Then A V = U S: the column norms are the singular values, the
// normalised columns are U and the accumulated rotations are V. The
// stopping test is relative (|a_p'a_q| <= tol |a_p| |a_q|), so small
// singular values are resolved to the accuracy the data allows.
#include "controlutility/small_svd.h"

#include <cfloat>
#include <cmath>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qo_small_svd {
namespace {

constexpr int kMaxSweeps = 30;

// The larger of two numbers that are not NaN (std::fmax is a library call).
inline double maxOf(double a, double b)
{
    return a > b ? a : b;
}

// Square root of a non-negative number as one instruction; std::sqrt may be
// compiled as a library call for the sake of errno.
inline double sqrtOf(double x)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
    return std::sqrt(x);
#endif
}

template <int M>
inline double dot(const double* x, const double* y)
{
    double t = 0.0;
    for (int i = 0; i < M; ++i) t += x[i] * y[i];
    return t;
}

// Euclidean norm of a column of a matrix whose largest entry is at most
// 2^200 in magnitude; columns small enough for their squares to lose
// precision are rescaled first.
template <int M>
inline double columnNorm(const double* x)
{
    const double sumsq = dot<M>(x, x);
    if (sumsq >= DBL_MIN / DBL_EPSILON) return sqrtOf(sumsq);
    double big = 0.0;
    for (int i = 0; i < M; ++i) big = maxOf(big, std::fabs(x[i]));
    if (big == 0.0) return 0.0;
    double t = 0.0;
    for (int i = 0; i < M; ++i) t += (x[i] / big) * (x[i] / big);
    return big * sqrtOf(t);
}

template <int M, int N>
bool jacobi(double* A, int lda, double* s, double* vt, int ldvt, bool wantVt)
{
    double a[N][M]; // columns of A, rotated in place
    double v[N][N]; // columns of V
    double amax = 0.0;
    bool finite = true;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i) {
            a[j][i] = A[j * lda + i];
            const double x = std::fabs(a[j][i]);
            finite = finite && x <= DBL_MAX;
            amax = x > amax ? x : amax;
        }
    if (!finite) return false; // NaN or infinity: leave it to LAPACK

    // Bring far-out data near 1 by an exact power of two, so that the Gram
    // entries below neither overflow nor underflow.
    int expo = 0;
    if (amax != 0.0 && (amax > 0x1p200 || amax < 0x1p-200)) {
        std::frexp(amax, &expo);
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < M; ++i) a[j][i] = std::ldexp(a[j][i], -expo);
    }

    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) v[j][i] = i == j ? 1.0 : 0.0;

    // Pairs are rotated while |a_p'a_q| > tol |a_p| |a_q|, tested in squares.
    const double tol = M * DBL_EPSILON;
    const double tol2 = tol * tol;
    bool converged = false;
    for (int sweep = 0; sweep < kMaxSweeps && !converged; ++sweep) {
        converged = true;
        for (int p = 0; p < N - 1; ++p)
            for (int q = p + 1; q < N; ++q) {
                const double gamma = dot<M>(a[p], a[q]);
                const double alpha = dot<M>(a[p], a[p]);
                const double beta = dot<M>(a[q], a[q]);
                if (!(gamma * gamma > tol2 * alpha * beta)) continue;
                converged = false;
                // The rotation by the smaller angle theta with
                // tan(2 theta) = 2 gamma / (beta - alpha) = e / d.
                const double d = beta - alpha, e = 2.0 * gamma;
                double c, sn;
                if (std::fabs(e) < 1e-3 * std::fabs(d)) {
                    // Small angle (the later sweeps): t = tan(theta) and
                    // cos(theta) by their series in x = tan(2 theta), |x| < 1e-3;
                    // the omitted terms are below 1e-18 relative.
                    const double x = e / d, x2 = x * x;
                    const double t = 0.5 * x * (1.0 - 0.25 * x2 + 0.125 * x2 * x2);
                    const double t2 = t * t;
                    c = 1.0 - 0.5 * t2 + 0.375 * t2 * t2;
                    sn = c * t;
                } else {
                    // cos(2 theta) >= 0, then the half-angle formulas.
                    const double invR = 1.0 / sqrtOf(d * d + e * e);
                    const double cos2 = std::fabs(d) * invR;
                    const double sin2 = std::copysign(1.0, d) * e * invR;
                    c = sqrtOf(0.5 + 0.5 * cos2);
                    sn = sin2 / (2.0 * c);
                }
                for (int i = 0; i < M; ++i) {
                    const double x = a[p][i], y = a[q][i];
                    a[p][i] = c * x - sn * y;
                    a[q][i] = sn * x + c * y;
                }
                for (int i = 0; i < N; ++i) {
                    const double x = v[p][i], y = v[q][i];
                    v[p][i] = c * x - sn * y;
                    v[q][i] = sn * x + c * y;
                }
            }
    }
    if (!converged) return false;

    double sigma[N];
    int perm[N];
    for (int j = 0; j < N; ++j) {
        sigma[j] = columnNorm<M>(a[j]);
        perm[j] = j;
    }
    // Non-increasing order; insertion sort keeps equal values in column order.
    for (int j = 1; j < N; ++j) {
        const int pj = perm[j];
        int i = j - 1;
        while (i >= 0 && sigma[perm[i]] < sigma[pj]) {
            perm[i + 1] = perm[i];
            --i;
        }
        perm[i + 1] = pj;
    }

    double u[N][M];
    for (int jj = 0; jj < N; ++jj) {
        const int j = perm[jj];
        if (sigma[j] >= DBL_MIN) {
            const double inv = 1.0 / sigma[j];
            for (int i = 0; i < M; ++i) u[jj][i] = a[j][i] * inv;
            continue;
        }
        // A (numerically) zero column: complete U with the unit vector that
        // keeps most of its length against the columns already set.
        double best = -1.0;
        double w[M] = {}, cand[M];
        for (int e = 0; e < M; ++e) {
            for (int i = 0; i < M; ++i) cand[i] = i == e ? 1.0 : 0.0;
            for (int pass = 0; pass < 2; ++pass)
                for (int k = 0; k < jj; ++k) {
                    const double h = dot<M>(u[k], cand);
                    for (int i = 0; i < M; ++i) cand[i] -= h * u[k][i];
                }
            const double len = sqrtOf(dot<M>(cand, cand));
            if (len > best) {
                best = len;
                for (int i = 0; i < M; ++i) w[i] = cand[i] / len;
            }
        }
        for (int i = 0; i < M; ++i) u[jj][i] = w[i];
    }

    for (int jj = 0; jj < N; ++jj) {
        const int j = perm[jj];
        s[jj] = expo != 0 ? std::ldexp(sigma[j], expo) : sigma[j];
        for (int i = 0; i < M; ++i) A[jj * lda + i] = u[jj][i];
        if (wantVt)
            for (int c = 0; c < N; ++c) vt[c * ldvt + jj] = v[j][c];
    }
    return true;
}

// 2 x 2: one rotation makes the columns orthogonal to working precision;
// U's second column is taken as the exact perpendicular of the first, and
// the smaller singular value as the component of the smaller column along
// it, which is correct to second order in what the rotation left over.
template <>
bool jacobi<2, 2>(double* A, int lda, double* s, double* vt, int ldvt, bool wantVt)
{
    double x0 = A[0], x1 = A[1], y0 = A[lda], y1 = A[lda + 1];
    const double amax =
        maxOf(maxOf(std::fabs(x0), std::fabs(x1)), maxOf(std::fabs(y0), std::fabs(y1)));
    if (!(std::fabs(x0) <= DBL_MAX && std::fabs(x1) <= DBL_MAX && std::fabs(y0) <= DBL_MAX &&
          std::fabs(y1) <= DBL_MAX))
        return false; // NaN or infinity: leave it to LAPACK
    int expo = 0;
    if (amax != 0.0 && (amax > 0x1p200 || amax < 0x1p-200)) {
        std::frexp(amax, &expo);
        x0 = std::ldexp(x0, -expo);
        x1 = std::ldexp(x1, -expo);
        y0 = std::ldexp(y0, -expo);
        y1 = std::ldexp(y1, -expo);
    }

    const double gamma = x0 * y0 + x1 * y1;
    double c = 1.0, sn = 0.0;
    if (gamma != 0.0) {
        const double alpha = x0 * x0 + x1 * x1, beta = y0 * y0 + y1 * y1;
        const double d = beta - alpha, e = 2.0 * gamma;
        const double invR = 1.0 / sqrtOf(d * d + e * e);
        const double cos2 = std::fabs(d) * invR;
        const double sin2 = std::copysign(1.0, d) * e * invR;
        c = sqrtOf(0.5 + 0.5 * cos2);
        sn = sin2 / (2.0 * c);
        const double p0 = c * x0 - sn * y0, p1 = c * x1 - sn * y1;
        y0 = sn * x0 + c * y0;
        y1 = sn * x1 + c * y1;
        x0 = p0;
        x1 = p1;
    }
    // Columns of V: (c, -s) for the first, (s, c) for the second.
    double vb0 = c, vb1 = -sn, vs0 = sn, vs1 = c;
    if (y0 * y0 + y1 * y1 > x0 * x0 + x1 * x1) {
        std::swap(x0, y0);
        std::swap(x1, y1);
        std::swap(vb0, vs0);
        std::swap(vb1, vs1);
    }
    double big[2] = {x0, x1};
    const double s1 = columnNorm<2>(big);
    double u0 = 1.0, u1 = 0.0;
    if (s1 >= DBL_MIN) {
        const double inv = 1.0 / s1;
        u0 = x0 * inv;
        u1 = x1 * inv;
    }
    double w0 = -u1, w1 = u0;
    double s2 = w0 * y0 + w1 * y1;
    if (s2 < 0.0) {
        s2 = -s2;
        w0 = -w0;
        w1 = -w1;
    }
    s[0] = expo != 0 ? std::ldexp(s1, expo) : s1;
    s[1] = expo != 0 ? std::ldexp(s2, expo) : s2;
    A[0] = u0;
    A[1] = u1;
    A[lda] = w0;
    A[lda + 1] = w1;
    if (wantVt) {
        vt[0] = vb0;
        vt[ldvt] = vb1;
        vt[1] = vs0;
        vt[ldvt + 1] = vs1;
    }
    return true;
}

} // namespace

bool allFinite(int m, int n, const double* a, int lda)
{
    bool finite = true;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) finite = finite && std::fabs(a[j * lda + i]) <= DBL_MAX;
    return finite;
}

bool dgesvd(char jobu, char jobvt, int m, int n, double* a, int lda, double* s, int ldu, double* vt,
            int ldvt, double* work, int lwork, int* info)
{
    if (jobu != 'O' && jobu != 'o') return false;
    const bool wantVt = jobvt == 'A' || jobvt == 'a' || jobvt == 'S' || jobvt == 's';
    if (!wantVt && jobvt != 'N' && jobvt != 'n') return false;
    if (n < 1 || m < n || m > 4 || lda < m || ldu < 1 || ldvt < (wantVt ? n : 1)) return false;
    const int minWork = 3 * n + m > 5 * n ? 3 * n + m : 5 * n;
    if (lwork < minWork) return false;

    bool done = false;
    switch (m * 8 + n) {
    case 1 * 8 + 1:
        done = jacobi<1, 1>(a, lda, s, vt, ldvt, wantVt);
        break;
    case 2 * 8 + 1:
        done = jacobi<2, 1>(a, lda, s, vt, ldvt, wantVt);
        break;
    case 2 * 8 + 2:
        done = jacobi<2, 2>(a, lda, s, vt, ldvt, wantVt);
        break;
    case 3 * 8 + 1:
        done = jacobi<3, 1>(a, lda, s, vt, ldvt, wantVt);
        break;
    case 3 * 8 + 2:
        done = jacobi<3, 2>(a, lda, s, vt, ldvt, wantVt);
        break;
    case 3 * 8 + 3:
        done = jacobi<3, 3>(a, lda, s, vt, ldvt, wantVt);
        break;
    case 4 * 8 + 1:
        done = jacobi<4, 1>(a, lda, s, vt, ldvt, wantVt);
        break;
    case 4 * 8 + 2:
        done = jacobi<4, 2>(a, lda, s, vt, ldvt, wantVt);
        break;
    case 4 * 8 + 3:
        done = jacobi<4, 3>(a, lda, s, vt, ldvt, wantVt);
        break;
    case 4 * 8 + 4:
        done = jacobi<4, 4>(a, lda, s, vt, ldvt, wantVt);
        break;
    default:
        break;
    }
    if (!done) return false;
    work[0] = minWork;
    *info = 0;
    return true;
}

} // namespace qo_small_svd
