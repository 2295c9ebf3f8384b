// The DLARAN generator and the starting point.
#include <gtest/gtest.h>

#include <cstdint>

#include "qp/interior_point.h"

using namespace QoMathLA;
using namespace QoMathLA::qp;

// The generator is x <- a x mod 2^48 with a = 0x1EE1425049F5 (limbs 494,
// 322, 2508, 2549), value x / 2^48: checked against that 64-bit form.
TEST(Dlaran, MatchesTheCongruentialRecurrence)
{
    const std::uint64_t a = (494ull << 36) | (322ull << 24) | (2508ull << 12) | 2549ull;
    const std::uint64_t mask = (1ull << 48) - 1;
    struct Case { int seed[4]; };
    // The last limb is odd in each seed, which keeps the state odd; {4095, 4095, 4095, 4095} is
    // the largest 48-bit state.
    const Case cases[] = {{{19, 37, 339, 411}}, {{0, 0, 0, 1}}, {{4095, 4095, 4095, 4095}},
                          {{1234, 0, 77, 3}}};
    for (const Case& cs : cases) {
        int seed[4] = {cs.seed[0], cs.seed[1], cs.seed[2], cs.seed[3]};
        std::uint64_t x = (std::uint64_t(seed[0]) << 36) | (std::uint64_t(seed[1]) << 24) |
                          (std::uint64_t(seed[2]) << 12) | std::uint64_t(seed[3]);
        for (int draw = 0; draw < 1000; ++draw) {
            // The 64-bit product may overflow, but wrapping mod 2^64 leaves the low 48 bits right,
            // and the mask keeps just those. From seed {0, 0, 0, 1} the first state is a itself.
            x = (x * a) & mask;
            // A state below 2^48 fits a double exactly and the divisor is a power of two, so exact
            // comparison is justified.
            const double expected = double(x) / double(1ull << 48);
            const double got = dlaran(seed);
            ASSERT_EQ(got, expected) << "draw " << draw << " from seed " << cs.seed[0] << ","
                                     << cs.seed[1] << "," << cs.seed[2] << "," << cs.seed[3];
            // Odd times odd stays odd, so the state cannot reach 0 and the value cannot be 0.0.
            ASSERT_GT(got, 0.0);
            ASSERT_LT(got, 1.0);
            const std::uint64_t limbs = (std::uint64_t(seed[0]) << 36) |
                                        (std::uint64_t(seed[1]) << 24) |
                                        (std::uint64_t(seed[2]) << 12) | std::uint64_t(seed[3]);
            ASSERT_EQ(limbs, x) << "the seed must hold the new state";
        }
    }
}

TEST(StartingPoint, FixedSeedInterleavesMultiplierAndSlackDraws)
{
    const int n = 3, m = 5, meq = 2;
    const QpIterate x = startingPoint(n, m, meq);
    ASSERT_EQ(x.w.getSize(), n);
    ASSERT_EQ(x.t.getSize(), m - meq);
    ASSERT_EQ(x.lam.getSize(), m);
    int seed[4] = {19, 37, 339, 411};
    for (int i = 0; i < m - meq; ++i) {
        // Draws 1, 3 and 5 must go to lam[2..4] and draws 2, 4 and 6 to t[0..2]. Filling one
        // vector completely before the other would use the same numbers but fail here.
        EXPECT_EQ(x.lam[meq + i], 100.0 + 1e-5 * dlaran(seed)) << "lam_ineq " << i;
        EXPECT_EQ(x.t[i], 100.0 + 1e-5 * dlaran(seed)) << "t " << i;
        // The bound includes 100.0 because a tiny draw can vanish when added to 100.
        EXPECT_GE(x.t[i], 100.0);
        EXPECT_LT(x.t[i], 100.0 + 1e-5);
    }
    for (int j = 0; j < n; ++j) EXPECT_EQ(x.w[j], 0.0);
    for (int i = 0; i < meq; ++i) EXPECT_EQ(x.lam[i], 0.0);
}

TEST(StartingPoint, SameOnEveryCallWithTheSameSizes)
{
    const QpIterate a = startingPoint(4, 6, 0);
    const QpIterate b = startingPoint(4, 6, 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a.lam[i], b.lam[i]);
        EXPECT_EQ(a.t[i], b.t[i]);
    }
    EXPECT_NE(a.t[0], a.t[1]) << "the perturbation separates the entries";
}
