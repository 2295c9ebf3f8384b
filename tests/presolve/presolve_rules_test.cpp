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

// The parameter is an index into ruleCases(), so each case runs and is reported as a test of its
// own.
class PresolveRules : public ::testing::TestWithParam<int> {};

// Presolve, solve what is left, postsolve, then judge the full point on the caller's problem.
// Errors in the reduction or in the way back both show up in the final optimality conditions and
// objective.
TEST_P(PresolveRules, RuleFiresAndPostsolveSatisfiesTheOriginalProblem)
{
    const RuleCase rc = ruleCases()[GetParam()];
    SCOPED_TRACE(rc.name);
    // Taken before presolve runs, since the comparison below needs the untouched data.
    const QpProblem copy = rc.problem;
    QpPresolve presolve;
    const QpPresolveResult r = presolve.presolve(rc.problem);
    EXPECT_TRUE(sameProblem(copy, rc.problem)) << "presolve changed the caller's problem";
    ASSERT_NE(static_cast<int>(r.status), static_cast<int>(QpPresolveStatus::Infeasible))
        << presolve.report().summary();
    // Only a case marked SolvedToNothing fixes the exact status. The others may end as Reduced or
    // with nothing left, as other rules can fire after the one under test.
    if (rc.status == QpPresolveStatus::SolvedToNothing) {
        ASSERT_EQ(static_cast<int>(r.status), static_cast<int>(rc.status)) << presolve.report().summary();
    }
    // The rule's enum value indexes both per-rule counters. Their sum is tested because a rule may
    // remove rows, columns or both.
    const int rule = static_cast<int>(rc.rule);
    EXPECT_GT(presolve.report().rowsRemoved[rule] + presolve.report().columnsRemoved[rule], 0)
        << "expected the rule " << presolveRuleName(rc.rule) << " to remove something\n"
        << presolve.report().summary();

    // Zero vectors of the reduced sizes. They go to postsolve unchanged when there is nothing to
    // solve, so the call below serves both outcomes.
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
    // The tolerance is relative once the optimum exceeds 1 in size: 1e-7 for an optimum of 0.5,
    // 5e-6 for one of 50.
    EXPECT_NEAR(qoio::evaluateObjective(rc.problem, full.x), rc.optimum, 1e-7 * std::max(1.0, std::fabs(rc.optimum)))
        << "expected the hand-derived optimum";
}

// Range excludes its end, so the indices run from 0 to size - 1 and a case added to ruleCases() is
// picked up here.
INSTANTIATE_TEST_SUITE_P(EachRule, PresolveRules, ::testing::Range(0, static_cast<int>(ruleCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = ruleCases()[info.param].name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique, so two case names may not differ in
                             // punctuation alone. The cast keeps a negative char out of isalnum,
                             // where it would be undefined.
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
        // As a bound, x0 <= 2 would carry the multiplier 10 - 2 = 8; divided by the row's
        // coefficient 2 it gives 4.
        EXPECT_NEAR(full.y[0], 4.0, 1e-8);
        // Here the bound multiplier is 1 - 0.5 = 0.5, and dividing by -3 flips the sign, which
        // marks the lower side.
        EXPECT_NEAR(full.y[1], -1.0 / 6.0, 1e-8);
        EXPECT_NEAR(full.z[0], 0.0, 1e-8) << "the bound came from the row; its multiplier belongs to the row";
        EXPECT_NEAR(full.z[1], 0.0, 1e-8);
    }
    {
        // 2 x0 + 4 x1 <= 6 binds: gradient (x0 - 2, x1 - 3) = (-1, -2) = -y1 (2, 4), y1 = 1/2, y0 = 0.
        const QpProblem p =
            denseProblem(2, 2, {1, 0, 0, 1}, {-2, -3}, {1, 2, 2, 4}, {-I, -I}, {4, 6}, {0, 0}, {10, 10});
        // Row 1 is twice row 0, and its side 6 / 2 = 3 is tighter than 4. At the optimum x = (1,
        // 1) row 0 has activity 3 and slack 1, so the multiplier must land on row 1.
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
    // Row 1 is empty, with sides -1 and 2 around 0, and column 2 is fixed at 1, so there is
    // something to remove if a rule still ran.
    const QpProblem p = denseProblem(2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 2}, {-1, -1, -8}, {1, 1, 0, 0, 0, 0}, {-I, -1},
                                     {1, 2}, {0, 0, 1}, {10, 10, 1});
    QpPresolveSettings settings;
    settings.enabled.fill(false);
    QpPresolve presolve(settings);
    const QpPresolveResult r = presolve.presolve(p);
    // The status is Reduced even when nothing was removed; it means a problem remains to be
    // solved.
    ASSERT_EQ(static_cast<int>(r.status), static_cast<int>(QpPresolveStatus::Reduced));
    EXPECT_TRUE(sameProblem(p, r.reduced)) << "with every rule off the reduced problem must be the original";
}

} // namespace
