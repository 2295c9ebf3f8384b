// One GMRES cycle for a correction, preconditioned by an inexact inverse:
// the preconditioner is the exact inverse of M plus a change of rank k, as
// a factorization with k replaced pivots is. Plain refinement with it does
// not converge when the change is large; GMRES must reach roundoff within
// about k + 1 vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "solvers/gmres.h"

using namespace QoMathLA;

namespace {

// Solves seeded random systems with gmres::correction and checks both the number of basis vectors
// used and the backward error reached. For each case a matrix M and a low-rank change of it, P,
// are built; DenseLu factorizes P, and its solve is the preconditioner while multiply applies M.
// The product, the LU and the error measure are written out here, so the verdict does not rest on
// the library's own arithmetic. A second test covers residuals from which no correction can be
// made.
const double eps = std::numeric_limits<double>::epsilon();

using Dense = std::vector<double>;  // row-major, n x n

// x and y must be different arrays, because y is written while x is still being read.
void multiply(int n, const Dense& a, const double* x, double* y)
{
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += a[i * n + j] * x[j];
        y[i] = s;
    }
}

// Dense LU with partial pivoting, kept for repeated solves.
struct DenseLu {
    int n;
    // Holds both factors in one array: U on and above the diagonal, the multipliers of L below it,
    // with L's unit diagonal implied.
    Dense lu;
    // piv[c] is the row exchanged with row c at step c, and is never less than c.
    std::vector<int> piv;
    DenseLu(int size, Dense a) : n(size), lu(std::move(a)), piv(size)
    {
        for (int c = 0; c < n; ++c) {
            int p = c;
            for (int i = c + 1; i < n; ++i)
                if (std::fabs(lu[i * n + c]) > std::fabs(lu[p * n + c])) p = i;
            piv[c] = p;
            // Exchanges whole rows, including the multipliers already stored left of column c.
            // This keeps L in the final row order, so solve can apply all exchanges before it
            // starts substituting.
            for (int j = 0; j < n; ++j) std::swap(lu[c * n + j], lu[p * n + j]);
            for (int i = c + 1; i < n; ++i) {
                lu[i * n + c] /= lu[c * n + c];
                for (int j = c + 1; j < n; ++j) lu[i * n + j] -= lu[i * n + c] * lu[c * n + j];
            }
        }
    }
    void solve(const double* b, double* x) const
    {
        for (int i = 0; i < n; ++i) x[i] = b[i];
        // The exchanges must run in the order they were made. With piv = {2, 2, 2}, (a, b, c)
        // becomes (c, b, a) and then (c, a, b).
        for (int c = 0; c < n; ++c) std::swap(x[c], x[piv[c]]);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) x[i] -= lu[i * n + j] * x[j];
        // Goes upwards from the last row, so each x[j] with j > i is already final when row i uses
        // it.
        for (int i = n - 1; i >= 0; --i) {
            for (int j = i + 1; j < n; ++j) x[i] -= lu[i * n + j] * x[j];
            x[i] /= lu[i * n + i];
        }
    }
};

// ||b - M x||_inf / (||M||_inf ||x||_inf + ||b||_inf)
double backwardError(int n, const Dense& a, const std::vector<double>& x, const std::vector<double>& b)
{
    std::vector<double> ax(n);
    multiply(n, a, x.data(), ax.data());
    double r = 0.0, an = 0.0, xn = 0.0, bn = 0.0;
    for (int i = 0; i < n; ++i) {
        double row = 0.0;
        for (int j = 0; j < n; ++j) row += std::fabs(a[i * n + j]);
        an = std::max(an, row);
        r = std::max(r, std::fabs(b[i] - ax[i]));
        xn = std::max(xn, std::fabs(x[i]));
        bn = std::max(bn, std::fabs(b[i]));
    }
    // Scaling M and b by the same factor leaves this unchanged, so one limit serves all the cases.
    return r / (an * xn + bn);
}

struct Case {
    int n, rank;
    double size;  // of the change, relative to M's entries
};

TEST(Gmres, ConvergesInAboutTheRankOfThePreconditionersError)
{
    // The last case has rank 0: P equals M, the preconditioner is exact up to rounding, and the
    // dimension may be at most 3.
    const Case cases[] = {{20, 1, 50.0}, {60, 3, 20.0}, {150, 8, 10.0}, {150, 0, 0.0}};
    unsigned seed = 11;
    for (const Case& k : cases) {
        std::mt19937 gen(++seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        const int n = k.n;
        Dense m(n * n), p(n * n);
        // Adds 2 sqrt(n) to the diagonal, about 8.9 for n = 20, against entries within [-1, 1],
        // which keeps M well away from singular.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) m[i * n + j] = u(gen) + (i == j ? 2.0 * std::sqrt(n) : 0.0);
        p = m;
        for (int r = 0; r < k.rank; ++r) {  // P = M + size * a b'
            std::vector<double> a(n), b(n);
            for (int i = 0; i < n; ++i) a[i] = u(gen), b[i] = u(gen);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) p[i * n + j] += k.size * a[i] * b[j];
        }
        const DenseLu lu(n, p);
        // Room for n + 1 basis vectors of length n, 151 * 150 numbers in the largest cases.
        std::vector<double> rhs(n), dx(n), work(n), basis(static_cast<size_t>(n + 1) * n);
        for (int i = 0; i < n; ++i) rhs[i] = u(gen);

        // Plain refinement with this preconditioner does not get there.
        if (k.rank > 0) {
            // Starts from x = 0, where the residual is rhs itself. Each step adds the
            // preconditioned residual and recomputes r from M.
            std::vector<double> x(n, 0.0), r = rhs, d(n), mx(n);
            for (int step = 0; step < 20; ++step) {
                lu.solve(r.data(), d.data());
                for (int i = 0; i < n; ++i) x[i] += d[i];
                multiply(n, m, x.data(), mx.data());
                for (int i = 0; i < n; ++i) r[i] = rhs[i] - mx[i];
            }
            EXPECT_GT(backwardError(n, m, x, rhs), 1e-8)
                << "n " << n << " rank " << k.rank << ": expected a case refinement cannot solve";
        }

        // The starting point is zero, so rhs is the residual and the correction dx is the whole
        // solution, which is why dx is checked against rhs below.
        const int dim = gmres::correction(
            n, rhs.data(), dx.data(), n, 1e-14,
            [&](const double* in, double* out) { lu.solve(in, out); },
            [&](const double* in, double* out) { multiply(n, m, in, out); }, basis.data(),
            work.data());
        // Two vectors more than rank + 1, as room for rounding: for rank 8 at most 11 of 150.
        EXPECT_LE(dim, k.rank + 3) << "n " << n << " rank " << k.rank << ": dimension used";
        // For n = 150 the limit is about 3.3e-13.
        EXPECT_LE(backwardError(n, m, dx, rhs), 10.0 * n * eps)
            << "n " << n << " rank " << k.rank << ": expected the backward error of a stable solve";
    }
}

TEST(Gmres, ZeroOrNonFiniteResidualGivesNoCorrection)
{
    const int n = 4;
    // The 7.0 shows that dx is really set to zero and not just left alone when the dimension is 0.
    std::vector<double> dx(n, 7.0), work(n), basis((n + 1) * n);
    auto identity = [&](const double* in, double* out) {
        for (int i = 0; i < n; ++i) out[i] = in[i];
    };
    const double zero[n] = {0, 0, 0, 0};
    EXPECT_EQ(gmres::correction(n, zero, dx.data(), n, 1e-14, identity, identity, basis.data(), work.data()), 0);
    for (double d : dx) EXPECT_EQ(d, 0.0);
    // A single NaN makes the norm NaN, which does not compare equal to zero, so a check for a zero
    // residual alone would not stop it.
    const double bad[n] = {1, std::nan(""), 0, 2};
    EXPECT_EQ(gmres::correction(n, bad, dx.data(), n, 1e-14, identity, identity, basis.data(), work.data()), 0);
    for (double d : dx) EXPECT_EQ(d, 0.0);
}

} // namespace
