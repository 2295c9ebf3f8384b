// DGESVD for matrices of at most 4 rows with at least as many rows as
// columns (the matrix SVD of the analysis' candidates and other tiny
// decompositions): U in A, the singular values and, on request, V'. LAPACK's
// bidiagonal route spends most of its time in set-up at these sizes; here
// the sweeps of the batched lanes (jacobi_lanes.h) rotate A's columns,
// accumulating V, until every pair is orthogonal to working precision.
// Then A V = U S: the column norms are the singular values and the
// normalised columns are U, completed with unit vectors where a column
// vanished. The singular values are bit for bit those of DGESVDBATCH for
// square orders 1, 3 and 4. The 2 x 2 case has its own closed-form path.
#include "controlutility/small_svd.h"

#include <utility>

#include "controlutility/jacobi_lanes.h"
#include "controlutility/svd_lanes.h"

namespace qo_small_svd {
namespace {

template <int M>
inline double dot(const double* x, const double* y)
{
    double t = 0.0;
    for (int i = 0; i < M; ++i) t += x[i] * y[i];
    return t;
}

template <int M, int N>
bool jacobi(double* A, int lda, double* s, double* vt, int ldvt, bool wantVt)
{
    double a[N][M]; // columns of A
    double v[N][N]; // columns of V
    bool finite = true;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i) {
            a[j][i] = A[j * lda + i];
            finite = finite && std::fabs(a[j][i]) <= DBL_MAX;
        }
    if (!finite) return false; // NaN or infinity: leave it to LAPACK

    // Far-out data is brought near 1 by an exact power of two, so that the
    // Gram entries neither overflow nor underflow; then the sweeps of the
    // batched lanes, on one lane, with V accumulated.
    const int expo = safeExponent(&a[0][0], N * M);
    double x[N][M][1], w[N][N][1];
    for (int j = 0; j < N; ++j) {
        for (int i = 0; i < M; ++i) x[j][i][0] = expo != 0 ? std::ldexp(a[j][i], -expo) : a[j][i];
        for (int i = 0; i < N; ++i) w[j][i][0] = i == j ? 1.0 : 0.0;
    }
    int unconverged[1];
    const bool converged =
        jacobiSweeps<ScalarLanes, M, N, 1, true>(x, w, qo_svd_lanes::kMaxSweeps, unconverged);
    for (int j = 0; j < N; ++j) {
        for (int i = 0; i < M; ++i) a[j][i] = x[j][i][0];
        for (int i = 0; i < N; ++i) v[j][i] = w[j][i][0];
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
    if (!(std::fabs(x0) <= DBL_MAX && std::fabs(x1) <= DBL_MAX && std::fabs(y0) <= DBL_MAX &&
          std::fabs(y1) <= DBL_MAX))
        return false; // NaN or infinity: leave it to LAPACK
    const double entries[4] = {x0, x1, y0, y1};
    const int expo = safeExponent(entries, 4);
    if (expo != 0) {
        x0 = std::ldexp(x0, -expo);
        x1 = std::ldexp(x1, -expo);
        y0 = std::ldexp(y0, -expo);
        y1 = std::ldexp(y1, -expo);
    }

    const double gamma = x0 * y0 + x1 * y1;
    double c = 1.0, sn = 0.0;
    if (gamma != 0.0) {
        const double alpha = x0 * x0 + x1 * x1, beta = y0 * y0 + y1 * y1;
        rotation<ScalarLanes>(beta - alpha, 2.0 * gamma, true, c, sn);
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

    using Routine = bool (*)(double*, int, double*, double*, int, bool);
    static const Routine byShape[4][4] = {
        {jacobi<1, 1>, nullptr, nullptr, nullptr},
        {jacobi<2, 1>, jacobi<2, 2>, nullptr, nullptr},
        {jacobi<3, 1>, jacobi<3, 2>, jacobi<3, 3>, nullptr},
        {jacobi<4, 1>, jacobi<4, 2>, jacobi<4, 3>, jacobi<4, 4>}};
    const bool done = byShape[m - 1][n - 1](a, lda, s, vt, ldvt, wantVt);
    if (!done) return false;
    work[0] = minWork;
    *info = 0;
    return true;
}

} // namespace qo_small_svd
