// DGESVDBATCH on every lane path: the values of every matrix of a batch
// within a few ulps of the system LAPACK's, bit for bit the same on every
// path and in the single-matrix DGESVD, whatever the batch length; failures
// (entries that are not finite, sweeps that do not converge) reported at the
// first matrix that cannot be decomposed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "controlutility/fortran_abi.h"
#include "controlutility/svd_lanes.h"
#include "kernels/blas_lapack.h"
#include "kernels/svd_batch.h"

namespace {

using qo_svd_lanes::svdBatchOnPath;

// Every lane path this build and processor can run, and the kernel entry.
struct Routine {
    const char* name;
    int path;
    void run(int n, int count, const double* a, double* s, int* info) const
    {
        if (path < 0)
            DGESVDBATCH(&n, &count, a, s, info);
        else
            *info = svdBatchOnPath(path, n, count, a, s, qo_svd_lanes::kMaxSweeps);
    }
};

std::vector<Routine> routines()
{
    std::vector<Routine> all = {{"DGESVDBATCH", -1}};
    const Routine paths[] = {{"plain lanes", qo_svd_lanes::plain},
                             {"SSE2 lanes", qo_svd_lanes::sse2},
                             {"AVX2 lanes", qo_svd_lanes::avx2}};
    for (const Routine& r : paths)
        if (qo_svd_lanes::pathAvailable(r.path)) all.push_back(r);
    return all;
}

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
    for (const Routine& routine : routines()) {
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
                routine.run(n, count, a.data(), s.data(), &info);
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
    for (const Routine& routine : routines()) {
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
                routine.run(n, count, a.data(), s.data(), &info);
                EXPECT_EQ(info, 7) << n << " x " << n << " holding " << bad;
                for (int j = 0; j < 6; ++j) {
                    const std::vector<double> ref = lapackValues(
                        n, std::vector<double>(a.begin() + j * n * n, a.begin() + (j + 1) * n * n));
                    EXPECT_NEAR(s[j * n], ref[0], 4 * n * DBL_EPSILON * ref[0]) << "matrix " << j;
                }
            }
    }
}

std::vector<double> randomBatch(int n, int count, std::mt19937& rng)
{
    std::vector<double> a;
    for (int j = 0; j < count; ++j) {
        const std::vector<double> m = makeMatrix(n, j % 8, rng);
        a.insert(a.end(), m.begin(), m.end());
    }
    return a;
}

// A matrix's values must not depend on the instruction set, on the batch
// it came in or on its place in that batch: a finding at the threshold
// is the same on every processor.
TEST(SVDBatch, EveryPathGivesTheSameBits)
{
    const std::vector<Routine> all = routines();
    ASSERT_GE(all.size(), 2u) << "at least the kernel entry and the plain lanes";
    std::mt19937 rng(2024);
    for (int n : {1, 2, 3, 4})
        for (int count : {1, 5, 16, 37, 200}) {
            const std::vector<double> a = randomBatch(n, count, rng);
            std::vector<double> ref(a.size() / n);
            int info = 0;
            all[0].run(n, count, a.data(), ref.data(), &info);
            ASSERT_EQ(info, 0);
            for (const Routine& routine : all) {
                std::vector<double> s(ref.size(), -1.0);
                routine.run(n, count, a.data(), s.data(), &info);
                ASSERT_EQ(info, 0) << routine.name;
                for (std::size_t i = 0; i < s.size(); ++i)
                    ASSERT_EQ(std::memcmp(&s[i], &ref[i], sizeof(double)), 0)
                        << routine.name << ", " << n << " x " << n << ", batch of " << count
                        << ": value " << i << " is " << s[i] << ", DGESVDBATCH gives " << ref[i];
            }
            // Alone in its batch, and through the single-matrix DGESVD.
            for (int j = 0; j < count; j += 7) {
                const double* m = &a[static_cast<std::size_t>(j) * n * n];
                std::vector<double> alone(n), w(m, m + n * n), single(n), work(8 * n + 64);
                int one = 1, lwork = static_cast<int>(work.size());
                double none = 0;
                all.back().run(n, 1, m, alone.data(), &info);
                DGESVD("O", 1, "N", 1, &n, &n, w.data(), &n, single.data(), &none, &one, &none,
                       &one, work.data(), &lwork, &info);
                ASSERT_EQ(info, 0);
                for (int i = 0; i < n; ++i) {
                    EXPECT_EQ(std::memcmp(&alone[i], &ref[j * n + i], sizeof(double)), 0)
                        << n << " x " << n << " matrix " << j << " alone: " << alone[i] << " vs "
                        << ref[j * n + i];
                    if (n != 2) { // 2 x 2 has closed forms of its own on either side
                        EXPECT_EQ(std::memcmp(&single[i], &ref[j * n + i], sizeof(double)), 0)
                            << n << " x " << n << " matrix " << j << " by DGESVD: " << single[i]
                            << " vs " << ref[j * n + i];
                    }
                }
            }
        }
}

// A lane still rotating at the sweep limit is a failure, reported at the
// first such matrix; matrices that converge in time around it do not count.
TEST(SVDBatch, SweepsThatDoNotConvergeAreReported)
{
    std::mt19937 rng(9);
    for (const Routine& routine : routines()) {
        if (routine.path < 0) continue;
        SCOPED_TRACE(routine.name);
        for (int n : {3, 4}) {
            int count = 20;
            std::vector<double> a(static_cast<std::size_t>(count) * n * n, 0.0);
            for (int j = 0; j < count; ++j) // diagonal: orthogonal columns at once
                for (int i = 0; i < n; ++i) a[(static_cast<std::size_t>(j) * n + i) * n + i] = 1.0 + i + j;
            const std::vector<double> full = makeMatrix(n, 0, rng);
            std::copy(full.begin(), full.end(), a.begin() + 5 * n * n); // matrix 6 (1-based)
            std::copy(full.begin(), full.end(), a.begin() + 17 * n * n);
            std::vector<double> s(static_cast<std::size_t>(count) * n);
            EXPECT_EQ(svdBatchOnPath(routine.path, n, count, a.data(), s.data(), 1), 6)
                << n << " x " << n << ": one sweep cannot orthogonalise a full matrix";
            EXPECT_EQ(s[0], static_cast<double>(n)) << "the values before it are set";
            EXPECT_EQ(svdBatchOnPath(routine.path, n, count, a.data(), s.data(),
                                     qo_svd_lanes::kMaxSweeps),
                      0)
                << n << " x " << n << " converges within the limit";
        }
    }
}

// Scaled rotations and reflections have two equal singular values; the
// closed form of the 2 x 2 case computes the smaller one by a division that
// may round above the larger, and must not hand them out in the wrong order.
TEST(SVDBatch, EqualValuesOfTwoByTwoStayInOrder)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586), scale(-3.0, 3.0);
    int n = 2, count = 4096;
    std::vector<double> a(4 * count);
    for (int j = 0; j < count; ++j) {
        const double t = angle(rng), r = std::pow(10.0, scale(rng)), sign = j % 2 ? -1.0 : 1.0;
        a[4 * j + 0] = r * std::cos(t);
        a[4 * j + 1] = r * std::sin(t);
        a[4 * j + 2] = -sign * r * std::sin(t);
        a[4 * j + 3] = sign * r * std::cos(t);
    }
    for (const Routine& routine : routines()) {
        std::vector<double> s(2 * count);
        int info = -1;
        routine.run(n, count, a.data(), s.data(), &info);
        ASSERT_EQ(info, 0) << routine.name;
        for (int j = 0; j < count; ++j) {
            const double r = std::hypot(a[4 * j], a[4 * j + 1]);
            ASSERT_GE(s[2 * j], s[2 * j + 1])
                << routine.name << ", matrix " << j << ": values " << s[2 * j] << " < " << s[2 * j + 1];
            EXPECT_NEAR(s[2 * j + 1], r, 8 * DBL_EPSILON * r) << routine.name << ", matrix " << j;
        }
    }
}

} // namespace

// A matrix's values are the same bits alone as in any batch: the lanes that
// share its register may converge at other speeds (mixed kinds), and the
// split of an analysis over shards must not change a single result.
TEST(SVDBatch, ValuesDoNotDependOnTheRestOfTheBatch)
{
    for (const auto& routine : routines()) {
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
            routine.run(n, count, a.data(), together.data(), &info);
            ASSERT_EQ(info, 0);
            for (int j = 0; j < count; ++j) {
                std::vector<double> alone(n);
                routine.run(n, 1, a.data() + j * n * n, alone.data(), &info);
                for (int i = 0; i < n; ++i)
                    EXPECT_EQ(alone[i], together[j * n + i])
                        << n << " x " << n << " matrix " << j << ": s[" << i << "] alone and in the batch";
                // And shifted by one place in a batch of two.
                if (j + 1 < count) {
                    std::vector<double> pair(2 * n);
                    routine.run(n, 2, a.data() + j * n * n, pair.data(), &info);
                    for (int i = 0; i < n; ++i) EXPECT_EQ(pair[i], together[j * n + i]);
                }
            }
            if (HasFailure()) return;
        }
    }
}
