// Branch and bound given non-finite numbers in the Hessian, the linear
// term, the general rows or the bounds of continuous variables: every solve
// ends (a point, the no-value marker, or the integer -1 when no branching
// variable can be chosen), writes its log, and leaves the program's fields
// as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input_snapshot.h"
#include "mip/mip_test_support.h"

using namespace QoMathLA;
using hardening::kInf;
using hardening::kNaN;
using hardening::outcome;

namespace {

// min 1/2 |x|^2 - (1.4, 2.6, 0.5)'x  with  x1 + x2 + x3 <= 3.5,
// x1, x2 integer in [0, 4], x3 continuous in [-1, 1].
IntegerProgram base()
{
    return mipt::program(mipt::mat(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), mipt::vec({-1.4, -2.6, -0.5}),
                         mipt::vec({4, 4, 1}), mipt::vec({0, 0, -1}), mipt::mat(1, 3, {1, 1, 1}), mipt::vec({3.5}),
                         mipt::kinds({1, 1, 0}));
}

// Every field bit for bit (NaNs included).
std::vector<hardening::Snapshot> fields(const IntegerProgram& p)
{
    using hardening::snapshot;
    return {snapshot(p.m_Q), snapshot(p.m_c), snapshot(p.m_xub), snapshot(p.m_xlb),
            snapshot(p.m_A), snapshot(p.m_b), snapshot(p.m_int)};
}

class MipBadInput : public mipt::ScratchDirTest {};

TEST_F(MipBadInput, NonFiniteNumbersEndTheSearchAndKeepTheProgram)
{
    struct Case {
        const char* what;
        void (*plant)(IntegerProgram&, double);
    };
    const Case cases[] = {
        {"Q diagonal", [](IntegerProgram& p, double v) { p.m_Q(1, 1) = v; }},
        {"Q off-diagonal", [](IntegerProgram& p, double v) { p.m_Q(0, 2) = p.m_Q(2, 0) = v; }},
        {"c of an integer", [](IntegerProgram& p, double v) { p.m_c[0] = v; }},
        {"c of the continuous", [](IntegerProgram& p, double v) { p.m_c[2] = v; }},
        {"general row", [](IntegerProgram& p, double v) { p.m_A(0, 1) = v; }},
        {"right-hand side", [](IntegerProgram& p, double v) { p.m_b[0] = v; }},
        {"continuous upper bound", [](IntegerProgram& p, double v) { p.m_xub[2] = v; }},
        {"continuous lower bound", [](IntegerProgram& p, double v) { p.m_xlb[2] = v; }},
    };
    for (const Case& c : cases)
        for (double bad : {kNaN, kInf, -kInf}) {
            IntegerProgram p = base();
            c.plant(p, bad);
            const auto before = fields(p);
            int nodes = -5;
            Vector<double> x;
            const std::string result = outcome([&] { x = p.solve(nodes); });
            const std::string what = std::string(c.what) + " = " + std::to_string(bad) + ": " + result;
            EXPECT_TRUE(result == "ok" || result == "int -1") << what;
            EXPECT_TRUE(fields(p) == before) << what << ": the program changed";
            if (result == "ok") {
                ASSERT_EQ(x.getSize(), 3) << what;
                for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(x[i])) << what;  // a point or the 1e20 marker
                EXPECT_GE(nodes, 0) << what;
            }
        }
}

}  // namespace
