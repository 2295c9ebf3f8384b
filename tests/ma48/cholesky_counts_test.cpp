// The exact factor counts that correct AMD's statistics when it orders
// dense rows last: against a dense symbolic elimination of A + A'.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "controlutility/ma48/ma48_layout.h"

namespace {

TEST(CholeskyCounts, MatchADenseSymbolicElimination)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 40);
        const double density = 0.02 + 0.2 * (trial % 5);
        std::bernoulli_distribution entry(density);
        // An unsymmetric pattern by columns, with a few dense rows.
        std::vector<std::vector<char>> full(n, std::vector<char>(n, 0));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) full[i][j] = i == j || entry(rng);
        for (int i = 0; i < n; i += 7)
            for (int j = 0; j < n; ++j) full[i][j] = 1;
        std::vector<int> Ap{0}, Ai;
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i)
                if (full[i][j]) Ai.push_back(i);
            Ap.push_back(static_cast<int>(Ai.size()));
        }
        std::vector<int> perm(n);
        std::iota(perm.begin(), perm.end(), 0);
        std::shuffle(perm.begin(), perm.end(), rng);

        // Dense symbolic Cholesky of S = (A + A')(perm, perm).
        std::vector<std::vector<char>> s(n, std::vector<char>(n, 0));
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) s[a][b] = full[perm[a]][perm[b]] || full[perm[b]][perm[a]];
        double lnz = 0.0, flops = 0.0;
        for (int k = 0; k < n; ++k) {
            std::vector<int> below;
            for (int i = k + 1; i < n; ++i)
                if (s[i][k]) below.push_back(i);
            for (int a : below)
                for (int b : below) s[a][b] = 1;
            const double c = static_cast<double>(below.size());
            lnz += c;
            flops += c + 2.0 * c * c;
        }
        double gotLnz = -1.0, gotFlops = -1.0;
        qo_ma48::choleskyCounts(n, Ap.data(), Ai.data(), perm.data(), gotLnz, gotFlops);
        EXPECT_EQ(gotLnz, lnz) << "n = " << n << ", density " << density;
        EXPECT_EQ(gotFlops, flops) << "n = " << n << ", density " << density;
    }
}

} // namespace
