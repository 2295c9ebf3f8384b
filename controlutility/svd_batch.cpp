// Singular values of batches of small square matrices. A single tiny
// decomposition is a chain of dependent square roots and divisions; here
// sixteen matrices go in step (lanes), so that their chains overlap. A
// matrix's values are the same bits whatever else shares the batch (a
// split of the work over shards or processes changes no result).
//   n = 1: the magnitude;
//   n = 2: closed form, s1 = (|(a+d, c-b)| + |(a-d, b+c)|) / 2 and
//          s2 = |ad - bc| / s1, both to a few ulps of s1;
//   n = 3, 4: one-sided Jacobi with the relative stopping test of the
//          single-matrix path, converged lanes carried along with the
//          identity rotation;
//   larger n and matrices that are not finite: DGESVD one by one.
// The lanes run on SSE2, or on AVX2 with FMA where the processor has them;
// defining QO_SVD_BATCH_NO_AVX or QO_SVD_BATCH_NO_SIMD builds the SSE2 or
// the plain C++ lanes only (and lets the tests reach those paths).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "kernels/blas_lapack.h"
#include "kernels/svd_batch.h"

namespace {

constexpr int kLanes = 16;
constexpr int kMaxSweeps = 30;

inline double sqrtOf(double x)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
    return std::sqrt(x);
#endif
}

inline bool finite(const double* a, int len)
{
    bool ok = true;
    for (int i = 0; i < len; ++i) ok = ok && std::fabs(a[i]) <= DBL_MAX;
    return ok;
}

// The kernel DGESVD on a copy; returns its INFO.
int oneByOne(int n, const double* a, double* s)
{
    std::vector<double> w(a, a + n * n);
    int lwork = 4 * std::max(1, 5 * n);
    std::vector<double> work(lwork);
    double none = 0.0;
    int one = 1, info = 0;
    DGESVD("O", 1, "N", 1, &n, &n, w.data(), &n, s, &none, &one, &none, &one, work.data(), &lwork,
           &info);
    return info;
}

// Power-of-two exponent that brings the largest magnitude near 1, or 0
// when it is in a safe range already.
inline int safeExponent(const double* a, int len)
{
    double amax = 0.0;
    for (int i = 0; i < len; ++i) amax = std::fabs(a[i]) > amax ? std::fabs(a[i]) : amax;
    int e = 0;
    if (amax != 0.0 && (amax > 0x1p200 || amax < 0x1p-200)) std::frexp(amax, &e);
    return e;
}

void twoByTwo(const double* a, double* s)
{
    const int e = safeExponent(a, 4);
    double x0 = a[0], x1 = a[1], y0 = a[2], y1 = a[3]; // A = ((x0, y0), (x1, y1))
    if (e != 0) {
        x0 = std::ldexp(x0, -e);
        x1 = std::ldexp(x1, -e);
        y0 = std::ldexp(y0, -e);
        y1 = std::ldexp(y1, -e);
    }
    const double p = x0 + y1, q = x1 - y0, r = x0 - y1, t = y0 + x1;
    const double s1 = 0.5 * (sqrtOf(p * p + q * q) + sqrtOf(r * r + t * t));
    const double det = std::fabs(x0 * y1 - y0 * x1);
    double s2 = s1 > 0.0 ? det / s1 : 0.0;
    if (s2 > s1) s2 = s1;
    s[0] = e != 0 ? std::ldexp(s1, e) : s1;
    s[1] = e != 0 ? std::ldexp(s2, e) : s2;
}

// Column norms of lane l, sorted into out (unscaled by 2^expo).
template <int N>
void finishLane(const double (&colsq)[N], const double (&cols)[N][N], int expo, double* out)
{
    double sigma[N];
    for (int j = 0; j < N; ++j) {
        if (colsq[j] >= DBL_MIN / DBL_EPSILON) {
            sigma[j] = sqrtOf(colsq[j]);
            continue;
        }
        // Squares too small to be exact: scale the column first.
        double big = 0.0, t = 0.0;
        for (int i = 0; i < N; ++i) big = std::max(big, std::fabs(cols[j][i]));
        if (big > 0.0)
            for (int i = 0; i < N; ++i) t += (cols[j][i] / big) * (cols[j][i] / big);
        sigma[j] = big * sqrtOf(t);
    }
    for (int j = 1; j < N; ++j) // insertion sort, largest first
        for (int i = j; i > 0 && sigma[i - 1] < sigma[i]; --i) std::swap(sigma[i - 1], sigma[i]);
    for (int j = 0; j < N; ++j) out[j] = expo != 0 ? std::ldexp(sigma[j], expo) : sigma[j];
}

// The rotation of columns p and q by the smaller angle theta with
// tan(2 theta) = e / d (d = |a_q|^2 - |a_p|^2, e = 2 a_p'a_q): with
// r = sqrt(d^2 + e^2) and w = |d| + r, cos(theta) = w z and
// sin(theta) = sign(d) e z where z = 1 / sqrt(2 r w).
#if defined(__SSE2__) && !defined(QO_SVD_BATCH_NO_SIMD)
template <int N>
void jacobiLanes(const double* const* mats, int used, double* const* out)
{
    constexpr int H = kLanes / 2; // lane pairs
    __m128d x[N][N][H];           // column, row, lane pair
    int expo[kLanes];
    for (int l = 0; l < kLanes; ++l) expo[l] = safeExponent(mats[l < used ? l : 0], N * N);
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i)
            for (int h = 0; h < H; ++h) {
                double v[2];
                for (int b = 0; b < 2; ++b) {
                    const int l = 2 * h + b;
                    const double a = mats[l < used ? l : 0][j * N + i];
                    v[b] = expo[l] != 0 ? std::ldexp(a, -expo[l]) : a;
                }
                x[j][i][h] = _mm_set_pd(v[1], v[0]);
            }

    const double tol = N * DBL_EPSILON;
    const __m128d tol2 = _mm_set1_pd(tol * tol), one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0),
                  sign = _mm_set1_pd(-0.0), milli = _mm_set1_pd(1e-3), half = _mm_set1_pd(0.5),
                  quarter = _mm_set1_pd(0.25), eighth = _mm_set1_pd(0.125),
                  threeEighths = _mm_set1_pd(0.375);
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        int any = 0;
        for (int p = 0; p < N - 1; ++p)
            for (int q = p + 1; q < N; ++q)
                for (int h = 0; h < H; ++h) {
                    __m128d g = _mm_setzero_pd(), al = g, be = g;
                    for (int i = 0; i < N; ++i) {
                        g = _mm_add_pd(g, _mm_mul_pd(x[p][i][h], x[q][i][h]));
                        al = _mm_add_pd(al, _mm_mul_pd(x[p][i][h], x[p][i][h]));
                        be = _mm_add_pd(be, _mm_mul_pd(x[q][i][h], x[q][i][h]));
                    }
                    const __m128d rot =
                        _mm_cmpgt_pd(_mm_mul_pd(g, g), _mm_mul_pd(tol2, _mm_mul_pd(al, be)));
                    const int mask = _mm_movemask_pd(rot);
                    if (mask == 0) continue; // both lanes orthogonal already
                    any |= mask;
                    const __m128d d = _mm_sub_pd(be, al), e = _mm_mul_pd(two, g);
                    const __m128d absD = _mm_andnot_pd(sign, d);
                    // Small angles (the later sweeps): t = tan(theta) and
                    // cos(theta) by their series in x = e / d, |x| < 1e-3;
                    // the omitted terms are below 1e-18 relative. Each lane
                    // takes the series or the closed form by its own angle, so
                    // that its values do not depend on the other lanes.
                    auto series = [&](__m128d& c, __m128d& sn) {
                        const __m128d xx = _mm_div_pd(e, d), x2 = _mm_mul_pd(xx, xx);
                        const __m128d t =
                            _mm_mul_pd(_mm_mul_pd(half, xx),
                                       _mm_add_pd(_mm_sub_pd(one, _mm_mul_pd(quarter, x2)),
                                                  _mm_mul_pd(eighth, _mm_mul_pd(x2, x2))));
                        const __m128d t2 = _mm_mul_pd(t, t);
                        c = _mm_add_pd(_mm_sub_pd(one, _mm_mul_pd(half, t2)),
                                       _mm_mul_pd(threeEighths, _mm_mul_pd(t2, t2)));
                        sn = _mm_mul_pd(c, t);
                    };
                    auto closed = [&](__m128d& c, __m128d& sn) {
                        const __m128d r =
                            _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(d, d), _mm_mul_pd(e, e)));
                        const __m128d w = _mm_add_pd(absD, r);
                        // Lanes that do not rotate get a harmless 1 under the root.
                        __m128d den = _mm_mul_pd(two, _mm_mul_pd(r, w));
                        den = _mm_or_pd(_mm_and_pd(rot, den), _mm_andnot_pd(rot, one));
                        const __m128d z = _mm_div_pd(one, _mm_sqrt_pd(den));
                        c = _mm_mul_pd(w, z);
                        sn = _mm_mul_pd(_mm_xor_pd(e, _mm_and_pd(sign, d)), z);
                    };
                    const __m128d smallLanes =
                        _mm_cmplt_pd(_mm_andnot_pd(sign, e), _mm_mul_pd(milli, absD));
                    const int small = _mm_movemask_pd(smallLanes);
                    __m128d c, sn;
                    if ((mask & ~small) == 0) {
                        series(c, sn);
                    } else if ((mask & small) == 0) {
                        closed(c, sn);
                    } else {
                        __m128d cs, ss;
                        series(cs, ss);
                        closed(c, sn);
                        c = _mm_or_pd(_mm_and_pd(smallLanes, cs), _mm_andnot_pd(smallLanes, c));
                        sn = _mm_or_pd(_mm_and_pd(smallLanes, ss), _mm_andnot_pd(smallLanes, sn));
                    }
                    c = _mm_or_pd(_mm_and_pd(rot, c), _mm_andnot_pd(rot, one));
                    sn = _mm_and_pd(rot, sn);
                    for (int i = 0; i < N; ++i) {
                        const __m128d u = x[p][i][h], v = x[q][i][h];
                        x[p][i][h] = _mm_sub_pd(_mm_mul_pd(c, u), _mm_mul_pd(sn, v));
                        x[q][i][h] = _mm_add_pd(_mm_mul_pd(sn, u), _mm_mul_pd(c, v));
                    }
                }
        if (!any) break;
    }

    for (int l = 0; l < used; ++l) {
        double cols[N][N], colsq[N];
        for (int j = 0; j < N; ++j) {
            colsq[j] = 0.0;
            for (int i = 0; i < N; ++i) {
                double v[2];
                _mm_storeu_pd(v, x[j][i][l / 2]);
                cols[j][i] = v[l % 2];
                colsq[j] += cols[j][i] * cols[j][i];
            }
        }
        finishLane<N>(colsq, cols, expo[l], out[l]);
    }
}
#if defined(__x86_64__) && defined(__GNUC__) && !defined(QO_SVD_BATCH_NO_AVX)
#define QO_HAVE_AVX_LANES 1
// The same on four lanes per register, for processors with AVX2 and FMA.
template <int N>
__attribute__((target("avx2,fma"))) void jacobiLanesAvx(const double* const* mats, int used,
                                                        double* const* out)
{
    constexpr int H = kLanes / 4; // lane quadruples
    __m256d x[N][N][H];           // column, row, lane quadruple
    int expo[kLanes];
    for (int l = 0; l < kLanes; ++l) expo[l] = safeExponent(mats[l < used ? l : 0], N * N);
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i)
            for (int h = 0; h < H; ++h) {
                double v[4];
                for (int b = 0; b < 4; ++b) {
                    const int l = 4 * h + b;
                    const double a = mats[l < used ? l : 0][j * N + i];
                    v[b] = expo[l] != 0 ? std::ldexp(a, -expo[l]) : a;
                }
                x[j][i][h] = _mm256_set_pd(v[3], v[2], v[1], v[0]);
            }

    const double tol = N * DBL_EPSILON;
    const __m256d tol2 = _mm256_set1_pd(tol * tol), one = _mm256_set1_pd(1.0),
                  two = _mm256_set1_pd(2.0), sign = _mm256_set1_pd(-0.0),
                  milli = _mm256_set1_pd(1e-3), half = _mm256_set1_pd(0.5),
                  quarter = _mm256_set1_pd(0.25), eighth = _mm256_set1_pd(0.125),
                  threeEighths = _mm256_set1_pd(0.375);
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        int any = 0;
        for (int p = 0; p < N - 1; ++p)
            for (int q = p + 1; q < N; ++q)
                for (int h = 0; h < H; ++h) {
                    __m256d g = _mm256_setzero_pd(), al = g, be = g;
                    for (int i = 0; i < N; ++i) {
                        g = _mm256_fmadd_pd(x[p][i][h], x[q][i][h], g);
                        al = _mm256_fmadd_pd(x[p][i][h], x[p][i][h], al);
                        be = _mm256_fmadd_pd(x[q][i][h], x[q][i][h], be);
                    }
                    const __m256d rot =
                        _mm256_cmp_pd(_mm256_mul_pd(g, g),
                                      _mm256_mul_pd(tol2, _mm256_mul_pd(al, be)), _CMP_GT_OQ);
                    const int mask = _mm256_movemask_pd(rot);
                    if (mask == 0) continue; // both lanes orthogonal already
                    any |= mask;
                    const __m256d d = _mm256_sub_pd(be, al), e = _mm256_mul_pd(two, g);
                    const __m256d absD = _mm256_andnot_pd(sign, d);
                    // Series or closed form by each lane's own angle, as above
                    // (written out: lambdas would not inherit the target).
                    const __m256d smallLanes = _mm256_cmp_pd(
                        _mm256_andnot_pd(sign, e), _mm256_mul_pd(milli, absD), _CMP_LT_OQ);
                    const int small = _mm256_movemask_pd(smallLanes);
                    const bool anySeries = (mask & small) != 0, anyClosed = (mask & ~small) != 0;
                    __m256d c = one, sn = one, cs = one, ss = one;
                    if (anySeries) {
                        const __m256d xx = _mm256_div_pd(e, d), x2 = _mm256_mul_pd(xx, xx);
                        const __m256d t = _mm256_mul_pd(
                            _mm256_mul_pd(half, xx),
                            _mm256_add_pd(_mm256_sub_pd(one, _mm256_mul_pd(quarter, x2)),
                                          _mm256_mul_pd(eighth, _mm256_mul_pd(x2, x2))));
                        const __m256d t2 = _mm256_mul_pd(t, t);
                        cs = _mm256_add_pd(_mm256_sub_pd(one, _mm256_mul_pd(half, t2)),
                                           _mm256_mul_pd(threeEighths, _mm256_mul_pd(t2, t2)));
                        ss = _mm256_mul_pd(cs, t);
                    }
                    if (anyClosed) {
                        const __m256d r =
                            _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(d, d), _mm256_mul_pd(e, e)));
                        const __m256d w = _mm256_add_pd(absD, r);
                        // Lanes that do not rotate get a harmless 1 under the root.
                        __m256d den = _mm256_mul_pd(two, _mm256_mul_pd(r, w));
                        den = _mm256_or_pd(_mm256_and_pd(rot, den), _mm256_andnot_pd(rot, one));
                        const __m256d z = _mm256_div_pd(one, _mm256_sqrt_pd(den));
                        c = _mm256_mul_pd(w, z);
                        sn = _mm256_mul_pd(_mm256_xor_pd(e, _mm256_and_pd(sign, d)), z);
                    }
                    if (!anyClosed) {
                        c = cs;
                        sn = ss;
                    } else if (anySeries) {
                        c = _mm256_blendv_pd(c, cs, smallLanes);
                        sn = _mm256_blendv_pd(sn, ss, smallLanes);
                    }
                    c = _mm256_or_pd(_mm256_and_pd(rot, c), _mm256_andnot_pd(rot, one));
                    sn = _mm256_and_pd(rot, sn);
                    for (int i = 0; i < N; ++i) {
                        const __m256d u = x[p][i][h], v = x[q][i][h];
                        x[p][i][h] = _mm256_sub_pd(_mm256_mul_pd(c, u), _mm256_mul_pd(sn, v));
                        x[q][i][h] = _mm256_add_pd(_mm256_mul_pd(sn, u), _mm256_mul_pd(c, v));
                    }
                }
        if (!any) break;
    }

    for (int l = 0; l < used; ++l) {
        double cols[N][N], colsq[N];
        for (int j = 0; j < N; ++j) {
            colsq[j] = 0.0;
            for (int i = 0; i < N; ++i) {
                double v[4];
                _mm256_storeu_pd(v, x[j][i][l / 4]);
                cols[j][i] = v[l % 4];
                colsq[j] += cols[j][i] * cols[j][i];
            }
        }
        finishLane<N>(colsq, cols, expo[l], out[l]);
    }
}
#endif
#else
template <int N>
void jacobiLanes(const double* const* mats, int used, double* const* out)
{
    double x[N][N][kLanes]; // column, row, lane
    int expo[kLanes];
    for (int l = 0; l < kLanes; ++l) {
        const double* a = mats[l < used ? l : 0];
        expo[l] = safeExponent(a, N * N);
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i)
                x[j][i][l] = expo[l] != 0 ? std::ldexp(a[j * N + i], -expo[l]) : a[j * N + i];
    }
    const double tol = N * DBL_EPSILON, tol2 = tol * tol;
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        bool any = false;
        for (int p = 0; p < N - 1; ++p)
            for (int q = p + 1; q < N; ++q) {
                double c[kLanes], sn[kLanes];
                for (int l = 0; l < kLanes; ++l) {
                    double g = 0, al = 0, be = 0;
                    for (int i = 0; i < N; ++i) {
                        g += x[p][i][l] * x[q][i][l];
                        al += x[p][i][l] * x[p][i][l];
                        be += x[q][i][l] * x[q][i][l];
                    }
                    const bool rot = g * g > tol2 * al * be;
                    any = any || rot;
                    c[l] = 1.0;
                    sn[l] = 0.0;
                    if (!rot) continue;
                    const double d = be - al, e = 2.0 * g;
                    const double r = sqrtOf(d * d + e * e), w = std::fabs(d) + r;
                    const double z = 1.0 / sqrtOf(2.0 * r * w);
                    c[l] = w * z;
                    sn[l] = (d < 0 ? -e : e) * z;
                }
                for (int i = 0; i < N; ++i)
                    for (int l = 0; l < kLanes; ++l) {
                        const double u = x[p][i][l], v = x[q][i][l];
                        x[p][i][l] = c[l] * u - sn[l] * v;
                        x[q][i][l] = sn[l] * u + c[l] * v;
                    }
            }
        if (!any) break;
    }
    for (int l = 0; l < used; ++l) {
        double cols[N][N], colsq[N];
        for (int j = 0; j < N; ++j) {
            colsq[j] = 0.0;
            for (int i = 0; i < N; ++i) {
                cols[j][i] = x[j][i][l];
                colsq[j] += cols[j][i] * cols[j][i];
            }
        }
        finishLane<N>(colsq, cols, expo[l], out[l]);
    }
}
#endif

template <int N>
int batch(int count, const double* a, double* s)
{
    const double* mats[kLanes];
    double* out[kLanes];
    int pending[kLanes];
    int used = 0;
    auto flush = [&]() {
        if (used == 0) return;
        if (N == 2) {
            for (int l = 0; l < used; ++l) twoByTwo(mats[l], out[l]);
        } else {
#if defined(QO_HAVE_AVX_LANES)
            static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") &&
                                                               __builtin_cpu_supports("fma"));
            if (avx)
                jacobiLanesAvx<N>(mats, used, out);
            else
                jacobiLanes<N>(mats, used, out);
#else
            jacobiLanes<N>(mats, used, out);
#endif
        }
        used = 0;
    };
    for (int j = 0; j < count; ++j) {
        const double* m = a + static_cast<std::size_t>(j) * N * N;
        double* o = s + static_cast<std::size_t>(j) * N;
        if (!finite(m, N * N)) {
            flush();
            if (oneByOne(N, m, o) != 0) return j + 1;
            continue;
        }
        mats[used] = m;
        out[used] = o;
        pending[used] = j;
        if (++used == kLanes) flush();
    }
    flush();
    (void)pending;
    return 0;
}

} // namespace

extern "C" void DGESVDBATCH(const int* n, const int* count, const double* a, double* s, int* info)
{
    *info = 0;
    const int k = *n;
    if (k < 1 || *count < 1) return;
    switch (k) {
    case 1:
        *info = batch<1>(*count, a, s);
        return;
    case 2:
        *info = batch<2>(*count, a, s);
        return;
    case 3:
        *info = batch<3>(*count, a, s);
        return;
    case 4:
        *info = batch<4>(*count, a, s);
        return;
    default:
        break;
    }
    for (int j = 0; j < *count; ++j) {
        const std::size_t off = static_cast<std::size_t>(j) * k;
        if (oneByOne(k, a + off * k, s + off) != 0) {
            *info = j + 1;
            return;
        }
    }
}
