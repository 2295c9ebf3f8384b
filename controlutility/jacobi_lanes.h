#pragma once
// One-sided (Hestenes) Jacobi sweeps over several small matrices at once,
// written once over a lane type: `double` (one lane), SSE2's __m128d (two)
// or AVX's __m256d (four). Arithmetic is the compiler's vector operators on
// those types; square root, magnitude, comparison and per-lane selection
// come from the lane traits below. Every formula acts on each lane alone
// and a lane that does not rotate keeps its columns bit for bit, so a
// matrix gets the same bits whatever the lane width and whatever matrices
// share its registers. The files that include this header are compiled
// without floating-point contraction, so no path fuses a multiply and an
// add that another path rounds twice.
//
// Internal to the kernel library. Everything here has internal linkage:
// each includer (one per instruction set) gets its own copy, and code
// compiled for AVX never stands in for code of a plain build.
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace {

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

// Power-of-two exponent that brings the largest magnitude of a[0 .. len)
// near 1, or 0 when it lies in a safe range already.
inline int safeExponent(const double* a, int len)
{
    double amax = 0.0;
    for (int i = 0; i < len; ++i) amax = std::fabs(a[i]) > amax ? std::fabs(a[i]) : amax;
    int e = 0;
    if (amax != 0.0 && (amax > 0x1p200 || amax < 0x1p-200)) std::frexp(amax, &e);
    return e;
}

// Euclidean norm of a column whose entries are at most 2^200 in magnitude;
// a column small enough for its squares to lose precision is rescaled.
template <int M>
inline double columnNorm(const double* x)
{
    double sumsq = 0.0;
    for (int i = 0; i < M; ++i) sumsq += x[i] * x[i];
    if (sumsq >= DBL_MIN / DBL_EPSILON) return sqrtOf(sumsq);
    double big = 0.0;
    for (int i = 0; i < M; ++i) big = std::fabs(x[i]) > big ? std::fabs(x[i]) : big;
    if (big == 0.0) return 0.0;
    double t = 0.0;
    for (int i = 0; i < M; ++i) t += (x[i] / big) * (x[i] / big);
    return big * sqrtOf(t);
}

// Lane traits: V the register, Mask a per-lane condition, width lanes.
struct ScalarLanes {
    using V = double;
    using Mask = bool;
    static constexpr int width = 1;
    static V splat(double x) { return x; }
    static V load(const double* p) { return *p; }
    static void store(double* p, V x) { *p = x; }
    static V sqrt(V x) { return sqrtOf(x); }
    static V abs(V x) { return std::fabs(x); }
    static Mask greater(V a, V b) { return a > b; }
    static int bits(Mask m) { return m ? 1 : 0; }
    static V select(Mask m, V a, V b) { return m ? a : b; }
    // e with its sign flipped where d carries a sign bit (also for -0).
    static V signOf(V d, V e) { return std::signbit(d) ? -e : e; }
};

// The lanes of a compiler vector of two or four doubles: the
// arithmetic is the vector operators, masks are the integer vectors that
// the comparisons give; only the square root and the mask's sign bits need
// the instruction set's own names, given by the overloads below.
typedef double Double2 __attribute__((vector_size(16)));
typedef long long Long2 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef long long Long4 __attribute__((vector_size(32)));
#if defined(__SSE2__)
inline Double2 sqrtLanes(Double2 x) { return _mm_sqrt_pd(x); }
inline int signBits(Double2 m) { return _mm_movemask_pd(m); }
#endif
#if defined(__AVX__)
inline Double4 sqrtLanes(Double4 x) { return _mm256_sqrt_pd(x); }
inline int signBits(Double4 m) { return _mm256_movemask_pd(m); }
#endif

template <class Vec, class MaskVec>
struct VectorLanes {
    using V = Vec;
    using Mask = MaskVec;
    static constexpr int width = sizeof(V) / sizeof(double);
    static V splat(double x) { return V{} + x; }
    static V load(const double* p)
    {
        V x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    static void store(double* p, V x) { std::memcpy(p, &x, sizeof x); }
    static V sqrt(V x) { return sqrtLanes(x); }
    static V abs(V x) { return (V)((Mask)x & ~signMask()); }
    static Mask greater(V a, V b) { return a > b; }
    static int bits(Mask m) { return signBits((V)m); }
    static V select(Mask m, V a, V b) { return m ? a : b; }
    static V signOf(V d, V e) { return (V)((Mask)e ^ ((Mask)d & signMask())); }
    static Mask signMask() { return Mask{} + (1LL << 63); }
};

// The rotation by the smaller angle theta with tan(2 theta) = e / d, for
// the lanes set in rot: with r = sqrt(d^2 + e^2) and w = |d| + r,
// cos(theta) = w z and sin(theta) = sign(d) e z where z = 1 / sqrt(2 r w).
// Lanes not in rot get finite numbers that nobody should use.
template <class L>
inline void rotation(typename L::V d, typename L::V e, typename L::Mask rot, typename L::V& c,
                     typename L::V& sn)
{
    using V = typename L::V;
    const V one = L::splat(1.0), two = L::splat(2.0);
    const V r = L::sqrt(d * d + e * e);
    const V w = L::abs(d) + r;
    // Lanes that do not rotate get a harmless 1 under the root.
    const V z = one / L::sqrt(L::select(rot, two * (r * w), one));
    c = w * z;
    sn = L::signOf(d, e) * z;
}

// Rotates the column pairs of H groups of lanes, x[column][row][group] an
// M x N matrix per lane, until every pair of every lane is orthogonal to
// working precision (|a_p'a_q| <= M eps |a_p| |a_q|) or maxSweeps sweeps
// are done. With vectors, v[column][row][group] (the identity on entry)
// accumulates the rotations. Columns p and q are rotated by rotation() of
// d = |a_q|^2 - |a_p|^2 and e = 2 a_p'a_q.
// Returns whether every lane converged; unconverged[h] then is 0, else it
// holds the bits of the lanes of group h that still rotated in the last
// sweep.
template <class L, int M, int N, int H, bool withVectors>
bool jacobiSweeps(typename L::V (&x)[N][M][H], typename L::V (&v)[N][N][H], int maxSweeps,
                  int (&unconverged)[H])
{
    using V = typename L::V;
    const double tol = M * DBL_EPSILON;
    const V tol2 = L::splat(tol * tol), two = L::splat(2.0);
    for (int h = 0; h < H; ++h) unconverged[h] = 0;
    for (int sweep = 0; sweep < maxSweeps; ++sweep) {
        int any = 0;
        for (int h = 0; h < H; ++h) unconverged[h] = 0;
        for (int p = 0; p < N - 1; ++p)
            for (int q = p + 1; q < N; ++q)
                for (int h = 0; h < H; ++h) {
                    V g = L::splat(0.0), al = g, be = g;
                    for (int i = 0; i < M; ++i) {
                        g = g + x[p][i][h] * x[q][i][h];
                        al = al + x[p][i][h] * x[p][i][h];
                        be = be + x[q][i][h] * x[q][i][h];
                    }
                    const typename L::Mask rot = L::greater(g * g, tol2 * (al * be));
                    const int bits = L::bits(rot);
                    if (bits == 0) continue; // every lane of the group orthogonal already
                    unconverged[h] |= bits;
                    any = 1;
                    V c, sn;
                    rotation<L>(be - al, two * g, rot, c, sn);
                    for (int i = 0; i < M; ++i) {
                        const V a = x[p][i][h], b = x[q][i][h];
                        x[p][i][h] = L::select(rot, c * a - sn * b, a);
                        x[q][i][h] = L::select(rot, sn * a + c * b, b);
                    }
                    if (withVectors)
                        for (int i = 0; i < N; ++i) {
                            const V a = v[p][i][h], b = v[q][i][h];
                            v[p][i][h] = L::select(rot, c * a - sn * b, a);
                            v[q][i][h] = L::select(rot, sn * a + c * b, b);
                        }
                }
        if (!any) return true;
    }
    return false;
}

// Singular values of up to L::width * H square N x N matrices: mats[l] for
// l < used (column-major, leading dimension N, every entry finite) gives its
// values, largest first, in out[l]. Lanes beyond `used` repeat matrix 0.
// Returns the first l whose sweeps did not converge within maxSweeps, or
// -1; the values are written for every lane either way.
template <class L, int N, int H>
int lanesOfOrder(const double* const* mats, int used, double* const* out, int maxSweeps)
{
    using V = typename L::V;
    constexpr int W = L::width;
    V x[N][N][H], none[N][N][H];
    int expo[W * H];
    for (int l = 0; l < W * H; ++l) expo[l] = safeExponent(mats[l < used ? l : 0], N * N);
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i)
            for (int h = 0; h < H; ++h) {
                double lane[W];
                for (int b = 0; b < W; ++b) {
                    const int l = W * h + b;
                    const double a = mats[l < used ? l : 0][j * N + i];
                    lane[b] = expo[l] != 0 ? std::ldexp(a, -expo[l]) : a;
                }
                x[j][i][h] = L::load(lane);
            }
    int unconverged[H];
    jacobiSweeps<L, N, N, H, false>(x, none, maxSweeps, unconverged);

    int failed = -1;
    for (int l = used - 1; l >= 0; --l)
        if (unconverged[l / W] >> (l % W) & 1) failed = l;
    for (int l = 0; l < used; ++l) {
        double cols[N][N], sigma[N];
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) {
                double lane[W];
                L::store(lane, x[j][i][l / W]);
                cols[j][i] = lane[l % W];
            }
        for (int j = 0; j < N; ++j) sigma[j] = columnNorm<N>(cols[j]);
        for (int j = 1; j < N; ++j) // insertion sort, largest first
            for (int i = j; i > 0 && sigma[i - 1] < sigma[i]; --i) {
                const double t = sigma[i - 1];
                sigma[i - 1] = sigma[i];
                sigma[i] = t;
            }
        for (int j = 0; j < N; ++j) out[l][j] = expo[l] != 0 ? std::ldexp(sigma[j], expo[l]) : sigma[j];
    }
    return failed;
}

// lanesOfOrder for n = 1, 3 or 4 on the 16 lanes of one batch group.
template <class L>
int lanes(int n, const double* const* mats, int used, double* const* out, int maxSweeps)
{
    constexpr int H = 16 / L::width;
    switch (n) {
    case 1:
        return lanesOfOrder<L, 1, H>(mats, used, out, maxSweeps);
    case 3:
        return lanesOfOrder<L, 3, H>(mats, used, out, maxSweeps);
    default:
        return lanesOfOrder<L, 4, H>(mats, used, out, maxSweeps);
    }
}

} // namespace
