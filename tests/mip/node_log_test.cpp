// The node log's rows: every field is printf's "%7.2f" of the value at
// hand, whether it repeats the node before, changes, or is too long to be
// kept (a bound of 1e20), and the kinds row follows a change of kinds.
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "mip_test_support.h"

using namespace mipt;

namespace {

std::string row(const char* label, const Vector<double>& v)
{
    std::string s = label;
    char field[400];
    for (int i = 0; i < v.getSize(); ++i) {
        std::snprintf(field, sizeof field, "%7.2f", v[i]);
        s += field;
    }
    return s;
}

std::string kindsRow(const Vector<int>& k)
{
    std::string s = "int ";
    char field[32];
    for (int i = 0; i < k.getSize(); ++i) {
        std::snprintf(field, sizeof field, "%7d", k[i]);
        s += field;
    }
    return s;
}

class NodeLogRows : public ScratchDirTest {};

TEST_F(NodeLogRows, EveryFieldIsTheFormatOfItsCurrentValue)
{
    // Values drawn from a small set (so that fields repeat and change from
    // node to node) with signed zeros, a NaN, infinities and long texts.
    const double pool[] = {0.0, -0.0, 1.0, -1.0, 0.005, -0.005, 2.675, 1e20, -1e20, 123456789012.5,
                           std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL, 3.14159};
    const int count = static_cast<int>(sizeof pool / sizeof pool[0]);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pick(0, count - 1);
    const int n = 5, nodes = 60;
    Vector<int> k = kinds({1, 0, 1, 2, 0});
    std::vector<std::string> expected;
    {
        QoMathLA::NodeLog log("rows.log");
        ASSERT_TRUE(log.isOpen());
        Vector<double> ub(n), x(n), lb(n);
        for (int node = 0; node < nodes; ++node) {
            for (int i = 0; i < n; ++i) {
                // most bounds stay as they were, x changes more often
                if (node == 0 || pick(rng) < 3) ub[i] = pool[pick(rng)];
                if (node == 0 || pick(rng) < 8) x[i] = pool[pick(rng)];
                if (node == 0 || pick(rng) < 3) lb[i] = pool[pick(rng)];
            }
            if (node == nodes / 2) k[3] = 0;
            const int status = node % 3 == 0 ? 2 : 0;
            log.writeNode(status, 0.25 * node, ub, x, lb, k);
            expected.push_back("");
            char head[64];
            std::snprintf(head, sizeof head, "Feasible: z = %15.8f", 0.25 * node);
            expected.push_back(status < 1 ? head : "Infeasible");
            expected.push_back(row("xub ", ub));
            expected.push_back(row("x   ", x));
            expected.push_back(row("xlb ", lb));
            expected.push_back(kindsRow(k));
        }
    }
    const auto lines = readLines("rows.log");
    ASSERT_EQ(lines.size(), expected.size()) << "six lines a node";
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1 << " (node " << i / 6 + 1 << ")";
}

} // namespace
