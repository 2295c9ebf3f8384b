// Infeasibility found by the presolve: the status, the rule and the row or
// column named; and input that is refused before the presolve runs.
#include <gtest/gtest.h>

#include <stdexcept>

#include "presolve/presolve_cases.h"
#include "qp/presolve/QpPresolve.h"

using namespace QoMathLA;

namespace {

struct InfeasibleCase {
    const char* name;
    QpProblem problem;
    PresolveRule rule;
    std::vector<int> rows;  // acceptable rows named (empty: none)
    int column;             // column named, -1 for none
};

std::vector<InfeasibleCase> infeasibleCases()
{
    const double I = kInf;
    std::vector<InfeasibleCase> c;
    // row 1 has no entries and needs 1 <= 0
    c.push_back({"empty row", denseProblem(2, 2, {1, 0, 0, 1}, {0, 0}, {1, 1, 0, 0}, {-I, 1}, {1, 2}, {0, 0}, {1, 1}),
                 PresolveRule::EmptyRow, {1}, -1});
    // 2 x1 >= 10 with x1 <= 3
    c.push_back({"singleton row crossing a bound",
                 denseProblem(2, 2, {1, 0, 0, 1}, {0, 0}, {1, 1, 0, 2}, {-I, 10}, {4, I}, {0, 0}, {3, 3}),
                 PresolveRule::SingletonRow, {1}, 1});
    // x0 + x1 >= 10 with x in [0, 1]^2
    c.push_back({"row beyond its activity bounds",
                 denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {10}, {I}, {0, 0}, {1, 1}), PresolveRule::ForcingRow,
                 {0}, -1});
    // x0 + x1 <= 1 and 2 x0 + 2 x1 >= 6, x free
    c.push_back({"duplicate rows with disjoint sides",
                 denseProblem(2, 2, {1, 0, 0, 1}, {0, 0}, {1, 1, 2, 2}, {-I, 6}, {1, I}, {-I, -I}, {I, I}),
                 PresolveRule::DuplicateRow, {1}, -1});
    // x0 + x1 + x2 = 3, x0 - x1 = 0, 2 x0 + x2 = 4 (the sum of the others is 3)
    c.push_back({"inconsistent dependent equality rows",
                 denseProblem(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1, 1, -1, 0, 2, 0, 1}, {3, 0, 4},
                              {3, 0, 4}, {0, 0, 0}, {I, I, I}),
                 PresolveRule::DependentRow, {0, 1, 2}, -1});
    // bounds crossing in the data
    c.push_back({"crossing bounds",
                 denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {-I}, {1}, {0, 2}, {1, 1}),
                 PresolveRule::BoundsCheck, {}, 1});
    c.push_back({"crossing sides",
                 denseProblem(2, 2, {1, 0, 0, 1}, {0, 0}, {1, 1, 1, -1}, {-I, 3}, {1, 2}, {0, 0}, {1, 1}),
                 PresolveRule::BoundsCheck, {1}, -1});
    // a column fixed at infinity
    c.push_back({"column fixed at infinity",
                 denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {-I}, {1}, {0, I}, {1, I}),
                 PresolveRule::FixedColumn, {}, 1});
    // fixing x1 = 2 leaves the singleton row x0 <= -1 with x0 >= 0
    c.push_back({"infeasible after substitution",
                 denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {-I}, {1}, {0, 2}, {5, 2}),
                 PresolveRule::SingletonRow, {0}, 0});
    // x0 + x1 + x2 >= 10 with x in [0, 1]^3 and x1 + x2 <= 5: the first row
    // is beyond its activity bounds after the second is found redundant
    c.push_back({"activity bounds over three columns",
                 denseProblem(2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1, 0, 1, 1}, {10, -I}, {I, 5},
                              {0, 0, 0}, {1, 1, 1}),
                 PresolveRule::ForcingRow, {0}, -1});
    return c;
}

TEST(PresolveInfeasible, ReportsTheRuleAndTheRowOrColumn)
{
    for (const InfeasibleCase& ic : infeasibleCases()) {
        SCOPED_TRACE(ic.name);
        QpPresolve presolve;
        const QpPresolveResult r = presolve.presolve(ic.problem);
        ASSERT_EQ(static_cast<int>(r.status), static_cast<int>(QpPresolveStatus::Infeasible))
            << "expected primal infeasibility\n" << presolve.report().summary();
        const QpPresolveReport& rep = presolve.report();
        EXPECT_EQ(static_cast<int>(rep.infeasibleRule), static_cast<int>(ic.rule))
            << "expected the rule " << presolveRuleName(ic.rule) << ", got " << presolveRuleName(rep.infeasibleRule);
        if (ic.rows.empty()) {
            EXPECT_EQ(rep.infeasibleRow, -1);
        } else {
            EXPECT_NE(std::find(ic.rows.begin(), ic.rows.end(), rep.infeasibleRow), ic.rows.end())
                << "named row " << rep.infeasibleRow;
        }
        EXPECT_EQ(rep.infeasibleColumn, ic.column);
        EXPECT_FALSE(rep.finding.empty());
        EXPECT_NE(rep.summary().find("infeasible"), std::string::npos) << rep.summary();
        EXPECT_THROW(presolve.postsolve({}, {}, {}), std::invalid_argument)
            << "an infeasible problem has nothing to postsolve";
    }
}

TEST(PresolveInput, NonFiniteCoefficientsAndBadSizesAreRefused)
{
    const double I = kInf;
    const QpProblem good = denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {-I}, {1}, {0, 0}, {1, 1});
    std::vector<QpProblem> bad(6, good);
    bad[0].A.values[0] = NAN;
    bad[1].A.values[1] = I;
    bad[2].P.values[0] = -I;
    bad[3].q[1] = NAN;
    bad[4].l[0] = NAN;
    bad[5].lb.pop_back();
    for (size_t k = 0; k < bad.size(); ++k) {
        QpPresolve presolve;
        EXPECT_THROW(presolve.presolve(bad[k]), std::invalid_argument) << "case " << k;
    }
    QpPresolve presolve;
    EXPECT_NO_THROW(presolve.presolve(good));
    EXPECT_THROW(presolve.postsolve({0.0}, {}, {}), std::invalid_argument) << "lengths of another problem";
}

} // namespace
