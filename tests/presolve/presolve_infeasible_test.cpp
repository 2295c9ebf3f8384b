// Infeasibility found by the presolve: the status, the rule and the row or
// column named; and input that is refused before the presolve runs.
#include <gtest/gtest.h>

#include <stdexcept>

#include "presolve/presolve_cases.h"
#include "qp/presolve/QpPresolve.h"

using namespace QoMathLA;

namespace {

// A fresh presolve runs on each case, so nothing carries over from the case before. The first case
// with another status ends the whole test, because ASSERT_EQ returns from it.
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
        // A case without rows expects the report to keep -1. Otherwise the case lists the
        // acceptable rows, and naming one of them is enough.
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
    // Minimise 1/2 |x|^2 with x0 + x1 <= 1 and x in [0, 1]^2. It must be accepted below, so each
    // refusal comes from the one entry changed in its copy.
    const QpProblem good = denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {-I}, {1}, {0, 0}, {1, 1});
    std::vector<QpProblem> bad(6, good);
    bad[0].A.values[0] = NAN;
    bad[1].A.values[1] = I;
    bad[2].P.values[0] = -I;
    bad[3].q[1] = NAN;
    // An infinite side is legal, as l[0] = -I in the good problem shows; NaN is not.
    bad[4].l[0] = NAN;
    bad[5].lb.pop_back();
    for (size_t k = 0; k < bad.size(); ++k) {
        QpPresolve presolve;
        EXPECT_THROW(presolve.presolve(bad[k]), std::invalid_argument) << "case " << k;
    }
    QpPresolve presolve;
    EXPECT_NO_THROW(presolve.presolve(good));
    // x has one entry and z none, though both need one per reduced column, so the lengths are
    // wrong whatever the reduction left.
    EXPECT_THROW(presolve.postsolve({0.0}, {}, {}), std::invalid_argument) << "lengths of another problem";
}

} // namespace
