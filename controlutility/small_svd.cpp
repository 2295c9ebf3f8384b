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

namespace qo_small_svd {
namespace {

constexpr int kMaxSweeps = 30;

template <int M>
inline double dot(const double* x, const double* y)
{
    double t = 0.0;
    for (int i = 0; i < M; ++i) t += x[i] * y[i];
    return t;
}

// Euclidean norm of a column of a matrix whose largest entry is at most
// 2^500 in magnitude; columns small enough for their squares to lose
// precision are rescaled first.
template <int M>
inline double columnNorm(const double* x)
{
    const double sumsq = dot<M>(x, x);
    if (sumsq >= DBL_MIN / DBL_EPSILON) return std::sqrt(sumsq);
    double big = 0.0;
    for (int i = 0; i < M; ++i) big = std::fmax(big, std::fabs(x[i]));
    if (big == 0.0) return 0.0;
    double t = 0.0;
    for (int i = 0; i < M; ++i) t += (x[i] / big) * (x[i] / big);
    return big * std::sqrt(t);
}

template <int M, int N>
bool jacobi(double* A, int lda, double* s, double* vt, int ldvt, bool wantVt)
{
    double a[N][M];  // columns of A, rotated in place
    double v[N][N];  // columns of V
    double amax = 0.0;
    bool finite = true;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i) {
            a[j][i] = A[j * lda + i];
            const double x = std::fabs(a[j][i]);
            finite = finite && x <= DBL_MAX;
            amax = x > amax ? x : amax;
        }
    if (!finite) return false;  // NaN or infinity: leave it to LAPACK

    // Bring far-out data near 1 by an exact power of two, so that the Gram
    // entries below neither overflow nor underflow.
    int expo = 0;
    if (amax != 0.0 && (amax > 0x1p500 || amax < 0x1p-500)) {
        std::frexp(amax, &expo);
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < M; ++i) a[j][i] = std::ldexp(a[j][i], -expo);
    }

    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) v[j][i] = i == j ? 1.0 : 0.0;

    const double tol = M * DBL_EPSILON;
    bool converged = false;
    for (int sweep = 0; sweep < kMaxSweeps && !converged; ++sweep) {
        converged = true;
        for (int p = 0; p < N - 1; ++p)
            for (int q = p + 1; q < N; ++q) {
                const double gamma = dot<M>(a[p], a[q]);
                const double alpha = dot<M>(a[p], a[p]);
                const double beta = dot<M>(a[q], a[q]);
                if (!(std::fabs(gamma) > tol * std::sqrt(alpha) * std::sqrt(beta))) continue;
                converged = false;
                // The rotation that makes columns p and q orthogonal, by
                // its smaller angle: t = tan(theta) solves t^2 + 2 zeta t = 1.
                const double zeta = (beta - alpha) / (2.0 * gamma);
                double t;
                if (std::fabs(zeta) > 1e150)
                    t = 0.5 / zeta;
                else
                    t = std::copysign(1.0, zeta) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
                const double c = 1.0 / std::sqrt(1.0 + t * t);
                const double sn = c * t;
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
            const double len = std::sqrt(dot<M>(cand, cand));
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

} // namespace

bool dgesvd(char jobu, char jobvt, int m, int n, double* a, int lda, double* s, int ldu,
            double* vt, int ldvt, double* work, int lwork, int* info)
{
    if (jobu != 'O' && jobu != 'o') return false;
    const bool wantVt = jobvt == 'A' || jobvt == 'a' || jobvt == 'S' || jobvt == 's';
    if (!wantVt && jobvt != 'N' && jobvt != 'n') return false;
    if (n < 1 || m < n || m > 4 || lda < m || ldu < 1 || ldvt < (wantVt ? n : 1)) return false;
    const int minWork = 3 * n + m > 5 * n ? 3 * n + m : 5 * n;
    if (lwork < minWork) return false;

    bool done = false;
    switch (m * 8 + n) {
    case 1 * 8 + 1: done = jacobi<1, 1>(a, lda, s, vt, ldvt, wantVt); break;
    case 2 * 8 + 1: done = jacobi<2, 1>(a, lda, s, vt, ldvt, wantVt); break;
    case 2 * 8 + 2: done = jacobi<2, 2>(a, lda, s, vt, ldvt, wantVt); break;
    case 3 * 8 + 1: done = jacobi<3, 1>(a, lda, s, vt, ldvt, wantVt); break;
    case 3 * 8 + 2: done = jacobi<3, 2>(a, lda, s, vt, ldvt, wantVt); break;
    case 3 * 8 + 3: done = jacobi<3, 3>(a, lda, s, vt, ldvt, wantVt); break;
    case 4 * 8 + 1: done = jacobi<4, 1>(a, lda, s, vt, ldvt, wantVt); break;
    case 4 * 8 + 2: done = jacobi<4, 2>(a, lda, s, vt, ldvt, wantVt); break;
    case 4 * 8 + 3: done = jacobi<4, 3>(a, lda, s, vt, ldvt, wantVt); break;
    case 4 * 8 + 4: done = jacobi<4, 4>(a, lda, s, vt, ldvt, wantVt); break;
    default: break;
    }
    if (!done) return false;
    work[0] = minWork;
    *info = 0;
    return true;
}

} // namespace qo_small_svd
