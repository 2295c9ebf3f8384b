#pragma once
// Wall-clock timing for the benchmark programs that time by hand.
#include <algorithm>
#include <chrono>
#include <vector>

namespace qobench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Median time of repeated runs of f: at least minRuns, then more while
// their total stays under budget seconds, up to maxRuns.
template <class F>
double medianTime(F f, int minRuns, double budget, int maxRuns)
{
    std::vector<double> times;
    double total = 0.0;
    while (static_cast<int>(times.size()) < minRuns ||
           (total < budget && static_cast<int>(times.size()) < maxRuns)) {
        const auto t0 = Clock::now();
        f();
        const double t = seconds(t0, Clock::now());
        times.push_back(t);
        total += t;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace qobench
