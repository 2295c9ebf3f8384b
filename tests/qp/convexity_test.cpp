// The convexity test of the objective on both of its paths (dense up to
// order 64, the sparse Cholesky above): positive semidefinite matrices of
// low rank pass, and a matrix with one negative eigenvalue of a size far
// above the test's shift fails, at several orders and densities.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "containers/SparseMatrix.h"
#include "qp/ip_core.h"

using namespace QoMathLA;

namespace {

// Q = sum_k s_k v_k v_k' over `rank` sparse random vectors v_k (about
// `perColumn` entries each), s_k = 1 except the last, which is `lastSign`.
SparseMatrix<double> lowRank(int n, int rank, int perColumn, double lastSign, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, n - 1);
    std::vector<double> q(static_cast<size_t>(n) * n, 0.0);
    for (int k = 0; k < rank; ++k) {
        std::vector<int> idx;
        for (int t = 0; t < perColumn; ++t) idx.push_back(pick(gen));
        std::vector<double> v(n, 0.0);
        for (int i : idx) v[i] = u(gen);
        const double s = k == rank - 1 ? lastSign : 1.0;
        for (int i : idx)
            for (int j : idx) q[static_cast<size_t>(i) * n + j] += 0.5 * s * v[i] * v[j];
    }
    std::vector<int> ri, ci;
    std::vector<double> vals;
    for (int i = 0; i < n; ++i) {  // every diagonal entry, so that none is a structural zero
        for (int j = 0; j < n; ++j) {
            const double a = q[static_cast<size_t>(i) * n + j] + (i == j ? 1.0 : 0.0);
            if (a != 0.0) {
                ri.push_back(i);
                ci.push_back(j);
                vals.push_back(a);
            }
        }
    }
    return SparseMatrix<double>::fromTriplets(n, n, static_cast<int>(vals.size()), ri.data(), ci.data(),
                                              vals.data());
}

TEST(Convexity, SemidefiniteAndIndefiniteOnBothPaths)
{
    struct Case { int n, rank, perColumn; };
    const Case cases[] = {{5, 3, 3}, {40, 10, 8}, {64, 20, 10}, {65, 20, 10}, {200, 30, 12}};
    unsigned seed = 5;
    for (const Case& c : cases) {
        // Q = I + sum v v' is positive definite; with the last term -50 v v'
        // of a v of norm about 1, it has a negative eigenvalue of about -10.
        EXPECT_TRUE(qp::positiveSemidefinite(lowRank(c.n, c.rank, c.perColumn, 1.0, ++seed)))
            << "order " << c.n << ": expected positive definite";
        EXPECT_FALSE(qp::positiveSemidefinite(lowRank(c.n, c.rank, c.perColumn, -100.0, ++seed)))
            << "order " << c.n << ": expected indefinite";
    }
}

} // namespace
