// Each presolve rule on a small problem whose optimum is worked out by hand:
// the rule fires, the reduced problem is solved (doqp, or the equality-QP
// solver), and the postsolved point satisfies the optimality conditions of
// the ORIGINAL problem and has the hand-derived objective.
#include <gtest/gtest.h>

#include "model/qp_problem_form.h"
#include "presolve/presolve_cases.h"
#include "qp/presolve/QpPresolve.h"
#include "support/qp_problem_solve.h"

using namespace QoMathLA;

namespace {

struct RuleCase {
    const char* name;
    PresolveRule rule;  // must remove at least one row or column
    QpProblem problem;
    double optimum;     // derived by hand
    QpPresolveStatus status;  // SolvedToNothing: required; Reduced: it may also go to nothing
};

std::vector<RuleCase> ruleCases()
{
    const double I = kInf;
    std::vector<RuleCase> c;
    // min 1/2(x0^2 + x1^2) + x2^2 - x0 - x1 - 8 x2, x0 + x1 <= 1, an empty row
    // -1 <= 0 <= 2; x2 in no row: x2 = 3 (its minimiser 4 clipped), x0 = x1 = 1/2.
    const QpProblem emptyLines = denseProblem(2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 2}, {-1, -1, -8}, {1, 1, 0, 0, 0, 0},
                                              {-I, -1}, {1, 2}, {0, 0, 0}, {10, 10, 3});
    c.push_back({"empty row", PresolveRule::EmptyRow, emptyLines, -15.75, QpPresolveStatus::Reduced});
    c.push_back({"empty column", PresolveRule::EmptyColumn, emptyLines, -15.75, QpPresolveStatus::Reduced});
    // 1/2 x'Px with P = [2 0 1; 0 2 0; 1 0 2], x2 = 1 fixed, x0 + x1 + x2 >= 3,
    // x0 - x2 <= 5: x = (0.75, 1.25, 1), objective 3.875.
    c.push_back({"fixed column", PresolveRule::FixedColumn,
                 denseProblem(2, 3, {2, 0, 1, 0, 2, 0, 1, 0, 2}, {0, 0, 0}, {1, 1, 1, 1, 0, -1}, {3, -I}, {I, 5},
                              {-10, -10, 1}, {10, 10, 1}),
                 3.875, QpPresolveStatus::Reduced});
    // 1/2(x0^2 + x1^2) - 10 x0 - x1, 2 x0 <= 4, -3 x1 >= -1.5, x0 + x1 <= 10:
    // x = (2, 0.5), objective -18.375; both singleton rows carry a multiplier.
    c.push_back({"singleton row", PresolveRule::SingletonRow,
                 denseProblem(3, 2, {1, 0, 0, 1}, {-10, -1}, {2, 0, 0, -3, 1, 1}, {-I, -1.5, -I}, {4, I, 10},
                              {0, 0}, {5, 5}),
                 -18.375, QpPresolveStatus::Reduced});
    // x0 + x1 <= 0 with x0, x1 >= 0 forces both to 0 although the costs push
    // them up; x1 + x2 >= 1 then gives x2 = 1: objective x2^2 = 1.
    c.push_back({"forcing row, upper side", PresolveRule::ForcingRow,
                 denseProblem(2, 3, {0, 0, 0, 0, 0, 0, 0, 0, 2}, {-1, -2, 0}, {1, 1, 0, 0, 1, 1}, {-I, 1}, {0, I},
                              {0, 0, 0}, {4, 4, 4}),
                 1.0, QpPresolveStatus::Reduced});
    // the same row written -x0 - x1 >= 0
    c.push_back({"forcing row, lower side", PresolveRule::ForcingRow,
                 denseProblem(2, 3, {0, 0, 0, 0, 0, 0, 0, 0, 2}, {-1, -2, 0}, {-1, -1, 0, 0, 1, 1}, {0, 1}, {I, I},
                              {0, 0, 0}, {4, 4, 4}),
                 1.0, QpPresolveStatus::Reduced});
    // x0 + x1 <= 10 is implied by x in [0, 1]^2; x0 + 2 x1 in [-1, 2.5] has an
    // implied lower side; 1/2|x|^2 - 2 x0 - 3 x1: x = (0.9, 0.8), -3.475.
    c.push_back({"redundant row", PresolveRule::RedundantRow,
                 denseProblem(3, 2, {1, 0, 0, 1}, {-2, -3}, {1, 1, 1, -1, 1, 2}, {-I, -0.5, -1}, {10, I, 2.5},
                              {0, 0}, {1, 1}),
                 -3.475, QpPresolveStatus::Reduced});
    // x0 + 2 x1 <= 4 and 2 x0 + 4 x1 <= 6: the second is the binding one;
    // 1/2|x|^2 - 2 x0 - 3 x1: x = (1, 1), objective -4.
    c.push_back({"duplicate row", PresolveRule::DuplicateRow,
                 denseProblem(2, 2, {1, 0, 0, 1}, {-2, -3}, {1, 2, 2, 4}, {-I, -I}, {4, 6}, {0, 0}, {10, 10}),
                 -4.0, QpPresolveStatus::Reduced});
    // the same with the binding copy written -x0 - 2 x1 >= -3
    c.push_back({"duplicate row, negative multiple", PresolveRule::DuplicateRow,
                 denseProblem(2, 2, {1, 0, 0, 1}, {-2, -3}, {1, 2, -1, -2}, {-I, -3}, {4, I}, {0, 0}, {10, 10}),
                 -4.0, QpPresolveStatus::Reduced});
    // x0 + x1 + x2 = 3, x0 - x1 = 0, 2 x0 + x2 = 3 (the sum of the others),
    // x >= 0, 1/2|x|^2: x = (1, 1, 1), objective 1.5.
    c.push_back({"dependent equality row", PresolveRule::DependentRow,
                 denseProblem(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1, 1, -1, 0, 2, 0, 1}, {3, 0, 3},
                              {3, 0, 3}, {0, 0, 0}, {I, I, I}),
                 1.5, QpPresolveStatus::Reduced});
    // x2 free and only in x0 + x1 + x2 >= 1 with cost x2: the row holds at 1;
    // with x0 + x1 <= 1.5: x = (0.75, 0.75, -0.5), objective 0.0625.
    c.push_back({"free column singleton", PresolveRule::FreeColumnSingleton,
                 denseProblem(2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1, 1, 0}, {1, -I}, {I, 1.5},
                              {0, 0, -I}, {5, 5, I}),
                 0.0625, QpPresolveStatus::Reduced});
    // no inequality at all: x0 + x1 + x2 = 3, x2 + x3 = 1, 2 x0 = 2, every
    // column free, 1/2(x0^2 + x1^2 + x2^2) + x3. Presolve leaves x1 + x2 = 2
    // over free columns (solved by one KKT factorization):
    // x = (1, 0.5, 1.5, -0.5), objective 1.25.
    c.push_back({"equality rows and free columns only", PresolveRule::FreeColumnSingleton,
                 denseProblem(3, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 1},
                              {1, 1, 1, 0, 0, 0, 1, 1, 2, 0, 0, 0}, {3, 1, 2}, {3, 1, 2}, {-I, -I, -I, -I},
                              {I, I, I, I}),
                 1.25, QpPresolveStatus::Reduced});
    // 2 x0 = 4 and x1 = 1 fix everything; x0 + x1 <= 5 is then empty:
    // x0^2 + x0 x1 + x0 + x1 + 0.5 at (2, 1) = 9.5.
    c.push_back({"presolves to nothing", PresolveRule::SingletonRow,
                 denseProblem(2, 2, {2, 1, 1, 0}, {1, 1}, {2, 0, 1, 1}, {4, -I}, {4, 5}, {-I, 1}, {I, 1}, 0.5), 9.5,
                 QpPresolveStatus::SolvedToNothing});
    return c;
}

class PresolveRules : public ::testing::TestWithParam<int> {};

TEST_P(PresolveRules, RuleFiresAndPostsolveSatisfiesTheOriginalProblem)
{
    const RuleCase rc = ruleCases()[GetParam()];
    SCOPED_TRACE(rc.name);
    const QpProblem copy = rc.problem;
    QpPresolve presolve;
    const QpPresolveResult r = presolve.presolve(rc.problem);
    EXPECT_TRUE(sameProblem(copy, rc.problem)) << "presolve changed the caller's problem";
    ASSERT_NE(static_cast<int>(r.status), static_cast<int>(QpPresolveStatus::Infeasible))
        << presolve.report().summary();
    if (rc.status == QpPresolveStatus::SolvedToNothing) {
        ASSERT_EQ(static_cast<int>(r.status), static_cast<int>(rc.status)) << presolve.report().summary();
    }
    const int rule = static_cast<int>(rc.rule);
    EXPECT_GT(presolve.report().rowsRemoved[rule] + presolve.report().columnsRemoved[rule], 0)
        << "expected the rule " << presolveRuleName(rc.rule) << " to remove something\n"
        << presolve.report().summary();

    QpPoint reduced{std::vector<double>(r.reduced.variables()), std::vector<double>(r.reduced.rows()),
                    std::vector<double>(r.reduced.variables())};
    if (r.status == QpPresolveStatus::Reduced) {
        const SolvedPoint s = solveQpProblem(r.reduced);
        ASSERT_LT(s.status, 1) << "the reduced problem was not solved";
        reduced = s.point;
    }
    const QpPoint full = presolve.postsolve(reduced.x, reduced.y, reduced.z);
    ASSERT_EQ(full.x.size(), static_cast<size_t>(rc.problem.variables()));
    ASSERT_EQ(full.y.size(), static_cast<size_t>(rc.problem.rows()));
    const KktMeasures k = kktMeasures(rc.problem, full);
    EXPECT_LT(k.worst(), 1e-8) << "optimality conditions of the original problem: " << k.text();
    EXPECT_NEAR(qoio::evaluateObjective(rc.problem, full.x), rc.optimum, 1e-7 * std::max(1.0, std::fabs(rc.optimum)))
        << "expected the hand-derived optimum";
}

INSTANTIATE_TEST_SUITE_P(EachRule, PresolveRules, ::testing::Range(0, static_cast<int>(ruleCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = ruleCases()[info.param].name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The multipliers that postsolve gives back are the ones the hand
// derivation gives (not only some that satisfy the conditions).
TEST(PresolveMultipliers, SingletonAndDuplicateRowsGetTheBoundMultiplier)
{
    const double I = kInf;
    {
        // x0 <= 2 from 2 x0 <= 4: x0 - 10 + 2 y0 = 0, y0 = 4; x1 <= 0.5 from
        // -3 x1 >= -1.5: x1 - 1 - 3 y1 = 0, y1 = -1/6 (the lower side).
        const QpProblem p = denseProblem(3, 2, {1, 0, 0, 1}, {-10, -1}, {2, 0, 0, -3, 1, 1}, {-I, -1.5, -I},
                                         {4, I, 10}, {0, 0}, {5, 5});
        QpPresolve presolve;
        const QpPresolveResult r = presolve.presolve(p);
        const SolvedPoint s = solveQpProblem(r.reduced);
        ASSERT_LT(s.status, 1);
        const QpPoint full = presolve.postsolve(s.point.x, s.point.y, s.point.z);
        EXPECT_NEAR(full.y[0], 4.0, 1e-8);
        EXPECT_NEAR(full.y[1], -1.0 / 6.0, 1e-8);
        EXPECT_NEAR(full.z[0], 0.0, 1e-8) << "the bound came from the row; its multiplier belongs to the row";
        EXPECT_NEAR(full.z[1], 0.0, 1e-8);
    }
    {
        // 2 x0 + 4 x1 <= 6 binds: gradient (x0 - 2, x1 - 3) = (-1, -2) = -y1 (2, 4), y1 = 1/2, y0 = 0.
        const QpProblem p =
            denseProblem(2, 2, {1, 0, 0, 1}, {-2, -3}, {1, 2, 2, 4}, {-I, -I}, {4, 6}, {0, 0}, {10, 10});
        QpPresolve presolve;
        const QpPresolveResult r = presolve.presolve(p);
        const SolvedPoint s = solveQpProblem(r.reduced);
        const QpPoint full = presolve.postsolve(s.point.x, s.point.y, s.point.z);
        EXPECT_NEAR(full.y[0], 0.0, 1e-8);
        EXPECT_NEAR(full.y[1], 0.5, 1e-8);
    }
}

TEST(PresolveRulesOff, EveryRuleOffLeavesTheProblemAsItIs)
{
    const double I = kInf;
    const QpProblem p = denseProblem(2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 2}, {-1, -1, -8}, {1, 1, 0, 0, 0, 0}, {-I, -1},
                                     {1, 2}, {0, 0, 1}, {10, 10, 1});
    QpPresolveSettings settings;
    settings.enabled.fill(false);
    QpPresolve presolve(settings);
    const QpPresolveResult r = presolve.presolve(p);
    ASSERT_EQ(static_cast<int>(r.status), static_cast<int>(QpPresolveStatus::Reduced));
    EXPECT_TRUE(sameProblem(p, r.reduced)) << "with every rule off the reduced problem must be the original";
}

} // namespace
