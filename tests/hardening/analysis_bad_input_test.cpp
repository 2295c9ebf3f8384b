// The gain-matrix analysis given bad input: non-finite gains and row
// weights under every scaling mode, dense and sparse, sizes k outside their
// range or whose enumeration overflows 32-bit counters, empty gains. Each
// ends in the documented throw (xmsg 11 for a gain that cannot be
// decomposed, xmsg 5 for k, the integer -1 for bad weights) and the report
// can still be printed; the caller's gains and weights are kept.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "input_snapshot.h"

using namespace QoMathLA;
using hardening::kInf;
using hardening::kNaN;
using hardening::outcome;
using hardening::snapshot;

namespace {

Matrix<double> gains(int m, int n)
{
    Matrix<double> g(m, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) g(i, j) = 1.0 + ((3 * i + 7 * j) % 11) * 0.37 - 0.5 * (i == j);
    return g;
}

Vector<double> ones(int n)
{
    Vector<double> w(n);
    w.fill(1.0);
    return w;
}

std::string analyse(const Matrix<double>& g, const Vector<double>& w, int k, int mode, bool dense)
{
    const auto g0 = snapshot(g), w0 = snapshot(w);
    QoSVDAnalysis a(g, w, k, mode, dense, 10.0);
    const std::string result = outcome([&] { a.computeAnalysis(); });
    std::ostringstream report;
    EXPECT_EQ(outcome([&] { a.printAnalysis(report); }), "ok");
    EXPECT_TRUE(snapshot(g) == g0 && snapshot(w) == w0) << "the caller's data changed";
    EXPECT_TRUE(snapshot(a.gainMatrix) == g0) << "the object's gains changed";
    return result;
}

TEST(AnalysisBadInput, NonFiniteGainsStopTheRunWithTheDecompositionFailure)
{
    for (double bad : {kNaN, kInf, -kInf})
        for (int mode = 0; mode <= 5; ++mode)
            for (bool dense : {true, false}) {
                if (mode == 4 && !dense) continue;  // per-candidate equilibration is dense only
                Matrix<double> g = gains(4, 5);
                g(2, 3) = bad;
                // Weighted column means (mode 1) and range scaling (mode 3) give the
                // row or column of an infinite gain factor 0: every 2 x 2 candidate
                // through it then holds a zero and is screened out before the SVD.
                const bool screened = dense && std::isinf(bad) && (mode == 1 || mode == 3);
                EXPECT_EQ(analyse(g, ones(4), 2, mode, dense), screened ? "ok" : "xmsg 11 Matrix SVD")
                    << "gain " << bad << ", mode " << mode << (dense ? " dense" : " sparse");
            }
}

TEST(AnalysisBadInput, ExtremeFiniteGainsAreAnalysed)
{
    // Magnitudes near the ends of the double range, in every scaling mode.
    for (double extreme : {1e300, -1e300, 1e-300, 4.9e-324})
        for (int mode = 0; mode <= 4; ++mode) {
            Matrix<double> g = gains(3, 3);
            g(1, 1) = extreme;
            const std::string result = analyse(g, ones(3), 2, mode, true);
            EXPECT_TRUE(result == "ok" || result == "xmsg 11 Matrix SVD") << extreme << " mode " << mode << ": "
                                                                          << result;
        }
}

TEST(AnalysisBadInput, RowWeightsThatCannotScaleThrowMinusOne)
{
    struct Case {
        const char* what;
        Vector<double> w;
        const char* expected;
    };
    Vector<double> zero = ones(4), nan = ones(4), inf = ones(4);
    zero[1] = 0.0;
    nan[2] = kNaN;
    inf[0] = kInf;
    const Case cases[] = {
        {"a zero weight", zero, "int -1"},
        {"too few weights", ones(3), "int -1"},
        {"too many weights", ones(5), "int -1"},
        {"no weights", Vector<double>(), "int -1"},
        {"a NaN weight", nan, "xmsg 11 Matrix SVD"},
        {"an infinite weight", inf, nullptr},
    };
    for (const Case& c : cases)
        for (bool dense : {true, false})
            if (c.expected) {
                EXPECT_EQ(analyse(gains(4, 4), c.w, 2, 1, dense), c.expected) << c.what;
            } else {  // an infinite row weight zeroes the columns' means: screened or refused
                const std::string r = analyse(gains(4, 4), c.w, 2, 1, dense);
                EXPECT_TRUE(r == "ok" || r == "xmsg 11 Matrix SVD") << c.what << ": " << r;
            }
}

TEST(AnalysisBadInput, SizesOutsideTheirRangeAreRefused)
{
    struct Case {
        int m, n, k;
        const char* expected;
    };
    const Case cases[] = {
        {4, 5, 0, "xmsg 5"},      {4, 5, -2, "xmsg 5"},        {4, 5, 5, "xmsg 5"},
        {4, 5, 4, "ok"},          {1, 1, 1, "ok"},              {34, 34, 17, "xmsg 5"},  // C(34,17)^2 overflows
        {300, 2, 2, "ok"},        {0, 0, 1, "ok"},              {0, 3, 1, "ok"},
    };
    for (const Case& c : cases)
        for (bool dense : {true, false}) {
            const std::string result = analyse(gains(c.m, c.n), ones(c.m), c.k, 0, dense);
            EXPECT_EQ(result.substr(0, std::string(c.expected).size()), c.expected)
                << c.m << " x " << c.n << ", k " << c.k << ": " << result;
        }
}

}  // namespace
