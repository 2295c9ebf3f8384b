// Many threads joining and leaving one storage block at once: the count
// word stays exact and the block is freed exactly once, by the last sharer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "QoMathNumerics.h"

using namespace QoMathLA;

namespace {

struct Counted {
    static std::atomic<int> destroyed;
    double value = 1.0;
    ~Counted() { destroyed.fetch_add(1); }
};
std::atomic<int> Counted::destroyed{0};

TEST(SharedBlockThreads, ShareAndReleaseFromManyThreads)
{
    constexpr int kThreads = 12;
    constexpr int kElements = 16;
    const auto duration = std::chrono::milliseconds(1500);
    Counted::destroyed = 0;

    auto* original = new Vector<Counted>(kElements);
    std::atomic<bool> go{false};
    std::atomic<int> ready{0};
    std::atomic<long> rounds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread starts from its own sharer of the block.
            Vector<Counted> mine(*original, false);
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            const auto end = std::chrono::steady_clock::now() + duration;
            long local = 0;
            while (std::chrono::steady_clock::now() < end) {
                for (int k = 0; k < 64; ++k) {
                    Vector<Counted> shallow(mine, false);
                    Vector<Counted> view = shallow(Range(1, kElements - 2, 1));
                    VectorSoft<Counted> soft(view);
                    Vector<Counted> again;
                    again = soft;
                    if (again[t % (kElements - 2)].value != 1.0) ADD_FAILURE() << "element changed";
                }
                ++local;
            }
            rounds.fetch_add(local);
        });
    }
    // The original handle may go only once every thread has copied it.
    while (ready.load() < kThreads) std::this_thread::yield();
    go = true;
    // The original handle leaves while the others are busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    delete original;
    for (auto& th : threads) th.join();

    EXPECT_GT(rounds.load(), 0);
    EXPECT_EQ(Counted::destroyed.load(), kElements)
        << "the block's elements must be destroyed exactly once";
}

TEST(SharedBlockThreads, MatrixViewsFromManyThreads)
{
    constexpr int kThreads = 8;
    Matrix<double> m(6, 6);
    m = 2.0;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 20000; ++k) {
                Matrix<double> view = m(Range(1, 4, 1), Range(0, 5, 1));
                Vector<double> row = view.row(t % 4);
                MatrixSoft<double> soft(view.getTranspose());
                if (row[3] != 2.0 || soft(2, 1) != 2.0) wrong.fetch_add(1);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    ASSERT_NE(m.storage.refCount, nullptr);
    EXPECT_EQ(*m.storage.refCount, 1) << "every view released its share";
}

}  // namespace
