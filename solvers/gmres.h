#pragma once
// One cycle of GMRES, right-preconditioned, for a correction: given the
// residual r of some x, finds dx = P^-1 u with u in the Krylov space of
// M P^-1 started at r that minimizes ||r - M dx||_2 (modified Gram-Schmidt
// Arnoldi, Givens rotations). The caller then measures x + dx by its own
// test and decides whether to keep it or to start another cycle from there.
//
// precondition(in, out): out <- P^-1 in; multiply(in, out): out <- M in;
// both on vectors of size entries. basis: (maxDimension + 1) * size reals,
// work: size reals. Stops when the estimated residual norm has fallen by
// the factor reduction, when the space becomes invariant, or after
// maxDimension vectors. Returns the dimension used (0 when r is zero or not
// finite, dx is then zero). A cycle that has not reduced the estimate by a
// tenth after stagnationCheck vectors ends there: its preconditioner is too
// far from M for the rest of the cycle to pay.
#include <algorithm>
#include <cmath>
#include <vector>

namespace QoMathLA {
namespace gmres {

constexpr int stagnationCheck = 6;

template <class Precondition, class Multiply>
int correction(int size, const double* r, double* dx, int maxDimension, double reduction,
               Precondition&& precondition, Multiply&& multiply, double* basis, double* work)
{
    const int K = maxDimension;
    auto v = [&](int i) { return basis + static_cast<size_t>(i) * size; };
    std::vector<double> H(static_cast<size_t>(K + 1) * K, 0.0), cs(K), sn(K), e(K + 1, 0.0), y(K);
    auto h = [&](int i, int k) -> double& { return H[static_cast<size_t>(k) * (K + 1) + i]; };
    std::fill(dx, dx + size, 0.0);
    double beta = 0.0;
    for (int t = 0; t < size; ++t) beta += r[t] * r[t];
    beta = std::sqrt(beta);
    if (!(beta > 0.0) || !std::isfinite(beta)) return 0;
    for (int t = 0; t < size; ++t) v(0)[t] = r[t] / beta;
    e[0] = beta;
    int dim = 0;
    while (dim < K) {
        const int k = dim++;
        double* w = v(k + 1);
        precondition(v(k), work);
        multiply(work, w);
        for (int i = 0; i <= k; ++i) {
            const double* vi = v(i);
            double d = 0.0;
            for (int t = 0; t < size; ++t) d += w[t] * vi[t];
            h(i, k) = d;
            for (int t = 0; t < size; ++t) w[t] -= d * vi[t];
        }
        double hn = 0.0;
        for (int t = 0; t < size; ++t) hn += w[t] * w[t];
        hn = std::sqrt(hn);
        for (int i = 0; i < k; ++i) {  // the previous rotations on column k
            const double a = h(i, k), b = h(i + 1, k);
            h(i, k) = cs[i] * a + sn[i] * b;
            h(i + 1, k) = -sn[i] * a + cs[i] * b;
        }
        const double a = h(k, k), rho = std::hypot(a, hn);
        cs[k] = rho > 0.0 ? a / rho : 1.0;
        sn[k] = rho > 0.0 ? hn / rho : 0.0;
        h(k, k) = rho;
        e[k + 1] = -sn[k] * e[k];
        e[k] = cs[k] * e[k];
        if (!(hn > 0.0) || !std::isfinite(hn)) break;  // the space is invariant
        for (int t = 0; t < size; ++t) w[t] /= hn;
        if (std::fabs(e[k + 1]) <= reduction * beta) break;
        if (dim == stagnationCheck && std::fabs(e[k + 1]) > 0.9 * beta) break;
    }
    for (int i = dim - 1; i >= 0; --i) {
        double s = e[i];
        for (int j = i + 1; j < dim; ++j) s -= h(i, j) * y[j];
        y[i] = h(i, i) != 0.0 ? s / h(i, i) : 0.0;
    }
    // u = V y, then dx = P^-1 u (work holds u).
    std::fill(work, work + size, 0.0);
    for (int i = 0; i < dim; ++i) {
        const double* vi = v(i);
        for (int t = 0; t < size; ++t) work[t] += y[i] * vi[t];
    }
    precondition(work, dx);
    return dim;
}

} // namespace gmres
} // namespace QoMathLA
