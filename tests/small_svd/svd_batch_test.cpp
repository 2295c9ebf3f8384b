// DGESVDBATCH against the system LAPACK: the values of every matrix of a
// batch within a few ulps of the largest, whatever the batch length, and
// failures reported at the first matrix that cannot be decomposed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "controlutility/fortran_abi.h"
#include "kernels/svd_batch.h"

// The same routine built with only the SSE2 lanes and with only the plain
// C++ lanes (svd_batch_sse.cpp, svd_batch_plain.cpp).
extern "C" void qo_test_svd_batch_sse(const int*, const int*, const double*, double*, int*);
extern "C" void qo_test_svd_batch_plain(const int*, const int*, const double*, double*, int*);

namespace {

using BatchRoutine = void (*)(const int*, const int*, const double*, double*, int*);

const struct {
    const char* name;
    BatchRoutine run;
} routines[] = {{"kernel", DGESVDBATCH},
                {"SSE2 lanes", qo_test_svd_batch_sse},
                {"plain lanes", qo_test_svd_batch_plain}};

std::vector<double> lapackValues(int n, std::vector<double> a)
{
    int lwork = 64 + 8 * n, info = 0, one = 1;
    std::vector<double> s(n), work(lwork);
    double none = 0;
    dgesvd_("N", "N", &n, &n, a.data(), &n, s.data(), &none, &one, &none, &one, work.data(), &lwork,
            &info, 1, 1);
    return s;
}

// One random matrix of the given kind: 0 uniform, 1 nearly singular, 2 a
// repeated column, 3 graded rows, 4 huge, 5 tiny, 6 a zero column, 7 zero.
std::vector<double> makeMatrix(int n, int kind, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> a(n * n);
    for (double& x : a) x = u(rng);
    switch (kind) {
    case 1:
        for (int i = 0; i < n; ++i) a[(n - 1) * n + i] = 0.7 * a[i] + 1e-13 * u(rng);
        break;
    case 2:
        for (int i = 0; i < n; ++i) a[(n - 1) * n + i] = a[i];
        break;
    case 3:
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                a[j * n + i] *= std::pow(10.0, 8.0 - 16.0 * i / std::max(n - 1, 1));
        break;
    case 4:
        for (double& x : a) x *= 1e300;
        break;
    case 5:
        for (double& x : a) x *= 1e-300;
        break;
    case 6:
        for (int i = 0; i < n; ++i) a[i] = 0.0;
        break;
    case 7:
        std::fill(a.begin(), a.end(), 0.0);
        break;
    default:
        break;
    }
    return a;
}

TEST(SVDBatch, MatchesLapackForEveryOrderKindAndBatchLength)
{
    for (const auto& routine : routines) {
        SCOPED_TRACE(routine.name);
        std::mt19937 rng(77);
        for (int n = 1; n <= 6; ++n)
            for (int count : {1, 3, 4, 8, 17, 40}) {
                std::vector<double> a;
                std::vector<std::vector<double>> mats;
                for (int j = 0; j < count; ++j) {
                    mats.push_back(makeMatrix(n, (j * 5 + n) % 8, rng));
                    a.insert(a.end(), mats.back().begin(), mats.back().end());
                }
                const std::vector<double> copy = a;
                std::vector<double> s(count * n, -1.0);
                int info = -7;
                routine.run(&n, &count, a.data(), s.data(), &info);
                ASSERT_EQ(info, 0) << n << " x " << n << ", batch of " << count;
                EXPECT_EQ(a, copy) << "the matrices must not change";
                for (int j = 0; j < count; ++j) {
                    const std::vector<double> ref = lapackValues(n, mats[j]);
                    for (int i = 0; i < n; ++i) {
                        if (i > 0) {
                            EXPECT_GE(s[j * n + i - 1], s[j * n + i]) << "values must not increase";
                        }
                        EXPECT_LE(std::fabs(s[j * n + i] - ref[i]),
                                  4 * n * DBL_EPSILON * ref[0] + DBL_MIN)
                            << n << " x " << n << " matrix " << j << " of " << count << ": s[" << i
                            << "] = " << s[j * n + i] << ", LAPACK gives " << ref[i];
                    }
                }
                if (HasFailure()) return;
            }
    }
}

TEST(SVDBatch, ReportsTheFirstMatrixThatIsNotFinite)
{
    for (const auto& routine : routines) {
        SCOPED_TRACE(routine.name);
        std::mt19937 rng(5);
        for (int n : {2, 3, 5})
            for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()}) {
                int count = 9;
                std::vector<double> a;
                for (int j = 0; j < count; ++j) {
                    const std::vector<double> m = makeMatrix(n, 0, rng);
                    a.insert(a.end(), m.begin(), m.end());
                }
                a[6 * n * n + 1] = bad; // matrix 7 (1-based)
                a[8 * n * n] = bad;
                std::vector<double> s(count * n, -1.0);
                int info = 0;
                routine.run(&n, &count, a.data(), s.data(), &info);
                EXPECT_EQ(info, 7) << n << " x " << n << " holding " << bad;
                for (int j = 0; j < 6; ++j) {
                    const std::vector<double> ref = lapackValues(
                        n, std::vector<double>(a.begin() + j * n * n, a.begin() + (j + 1) * n * n));
                    EXPECT_NEAR(s[j * n], ref[0], 4 * n * DBL_EPSILON * ref[0]) << "matrix " << j;
                }
            }
    }
}

} // namespace

// A matrix's values are the same bits alone as in any batch: the lanes that
// share its register may converge at other speeds (mixed kinds), and the
// split of an analysis over shards must not change a single result.
TEST(SVDBatch, ValuesDoNotDependOnTheRestOfTheBatch)
{
    for (const auto& routine : routines) {
        SCOPED_TRACE(routine.name);
        std::mt19937 rng(91);
        for (int n = 2; n <= 4; ++n) {
            const int count = 48;
            std::vector<double> a;
            for (int j = 0; j < count; ++j) {
                const std::vector<double> m = makeMatrix(n, (j * 3) % 4, rng); // finite kinds
                a.insert(a.end(), m.begin(), m.end());
            }
            std::vector<double> together(count * n);
            int info = 0;
            routine.run(&n, &count, a.data(), together.data(), &info);
            ASSERT_EQ(info, 0);
            for (int j = 0; j < count; ++j) {
                std::vector<double> alone(n);
                const int one = 1;
                routine.run(&n, &one, a.data() + j * n * n, alone.data(), &info);
                for (int i = 0; i < n; ++i)
                    EXPECT_EQ(alone[i], together[j * n + i])
                        << n << " x " << n << " matrix " << j << ": s[" << i << "] alone and in the batch";
                // And shifted by one place in a batch of two.
                if (j + 1 < count) {
                    std::vector<double> pair(2 * n);
                    const int two = 2;
                    routine.run(&n, &two, a.data() + j * n * n, pair.data(), &info);
                    for (int i = 0; i < n; ++i) EXPECT_EQ(pair[i], together[j * n + i]);
                }
            }
            if (HasFailure()) return;
        }
    }
}
