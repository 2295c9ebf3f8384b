// Singular values of batches of small square matrices (DGESVDBATCH). A
// single tiny decomposition is a chain of dependent square roots and
// divisions; here sixteen matrices go in step (lanes), so that their chains
// overlap.
//   n = 1, 3, 4: the one-sided Jacobi lanes of jacobi_lanes.h, on AVX2
//          where the processor has it, else SSE2, else plain C++; every
//          path gives the same bits. A matrix still rotating after the
//          sweep limit is reported through INFO;
//   n = 2: closed form, s1 = (|(a+d, c-b)| + |(a-d, b+c)|) / 2 and
//          s2 = |ad - bc| / s1 (at most s1), both to a few ulps of s1;
//   larger n and matrices that are not finite: DGESVD one by one.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "controlutility/jacobi_lanes.h"
#include "controlutility/svd_lanes.h"
#include "kernels/blas_lapack.h"
#include "kernels/svd_batch.h"

namespace qo_svd_lanes {
namespace {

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
    if (s2 > s1) s2 = s1; // rounding must not reverse the order
    s[0] = e != 0 ? std::ldexp(s1, e) : s1;
    s[1] = e != 0 ? std::ldexp(s2, e) : s2;
}

// The path itself when given, else the fastest one available.
int resolve(int path)
{
    if (path != best) return path;
    return pathAvailable(avx2) ? avx2 : pathAvailable(sse2) ? sse2 : plain;
}

int runLanes(int path, int n, const double* const* mats, int used, double* const* out,
             int maxSweeps)
{
    if (path == avx2) return avx2Lanes(n, mats, used, out, maxSweeps);
    return baselineLanes(path == sse2 ? 2 : 1, n, mats, used, out, maxSweeps);
}

// INFO of the batch: 0, or the 1-based number of the first matrix that
// could not be decomposed.
int batch(int path, int n, int count, const double* a, double* s, int maxSweeps)
{
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    const double* mats[kGroup];
    double* out[kGroup];
    int index[kGroup];
    int used = 0;
    int failed = 0;
    auto flush = [&]() {
        const int bad = used == 0 ? -1 : runLanes(path, n, mats, used, out, maxSweeps);
        if (bad >= 0 && failed == 0) failed = index[bad] + 1;
        used = 0;
    };
    for (int j = 0; j < count && failed == 0; ++j) {
        const double* m = a + j * nn;
        double* o = s + static_cast<std::size_t>(j) * n;
        if (n == 2 && finite(m, 4)) {
            twoByTwo(m, o);
        } else if (n > 4 || !finite(m, static_cast<int>(nn))) {
            flush();
            if (failed == 0 && oneByOne(n, m, o) != 0) failed = j + 1;
        } else {
            mats[used] = m;
            out[used] = o;
            index[used] = j;
            if (++used == kGroup) flush();
        }
    }
    if (failed == 0) flush();
    return failed;
}

} // namespace

bool pathAvailable(int path)
{
    switch (path) {
    case plain:
        return true;
    case sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case avx2:
#if defined(__x86_64__) && defined(__GNUC__)
        return avx2Built() && (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#else
        return false;
#endif
    default:
        return path == best;
    }
}

int svdBatchOnPath(int path, int n, int count, const double* a, double* s, int maxSweeps)
{
    if (!pathAvailable(path)) return -1;
    if (n < 1 || count < 1) return 0;
    return batch(resolve(path), n, count, a, s, maxSweeps);
}

} // namespace qo_svd_lanes

extern "C" void DGESVDBATCH(const int* n, const int* count, const double* a, double* s, int* info)
{
    using namespace qo_svd_lanes;
    static const int fastest = resolve(best);
    *info = *n < 1 || *count < 1 ? 0 : batch(fastest, *n, *count, a, s, kMaxSweeps);
}
