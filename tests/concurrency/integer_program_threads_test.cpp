// Branch-and-bound solves on several threads at once: they share only the
// counter that numbers the node logs.
#include <thread>
#include <vector>

#include "mip/mip_test_support.h"

using namespace mipt;

namespace {

// min (x - 1.4)^2 over integer x in [0, 3].
IntegerProgram onePoint4()
{
    return program(mat(1, 1, {2.0}), vec({-2.8}), vec({3.0}), vec({0.0}), Matrix<double>(0, 1),
                   Vector<double>(), kinds({1}));
}

class IntegerProgramThreads : public ScratchDirTest {};

TEST_F(IntegerProgramThreads, ConcurrentSolvesTakeDistinctLogs)
{
    // Objects solved at once share only the counter: every solve gets its
    // own log, and each finds the same answer.
    const int threads = 4, solvesEach = 3;
    const int before = QoMathLA::ipLogCounter.load();
    std::vector<double> results(threads * solvesEach, 0.0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t, &results] {
            IntegerProgram p = onePoint4();
            for (int k = 0; k < solvesEach; ++k) {
                int nodes = 0;
                results[static_cast<std::size_t>(t * solvesEach + k)] = p.solve(nodes)[0];
            }
        });
    for (std::thread& t : pool) t.join();
    EXPECT_EQ(QoMathLA::ipLogCounter.load(), before + threads * solvesEach);
    EXPECT_EQ(fileCount(dir), threads * solvesEach);
    for (double r : results) EXPECT_EQ(r, 1.0);
}

} // namespace
