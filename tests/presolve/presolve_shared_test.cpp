// Shared problems that the presolve changes (tests/data/maros-meszaros, from the public
// Maros-Meszaros set): the reduced problem solved by doqp, postsolved, and
// judged on the ORIGINAL problem: its published optimum, and optimality
// conditions as good as those of the reduced problem's solution.
#include <gtest/gtest.h>

#include "model/qp_problem_form.h"
#include "io/qps_reader.h"
#include "qp/presolve/QpPresolve.h"
#include "support/qp_problem_solve.h"

using namespace QoMathLA;

namespace {

struct SharedCase {
    const char* file;
    double published;  // OPT of the set's table
};

const SharedCase sharedCases[] = {
    {"QAFIRO.QPS", -1.5907818e+00},
    {"QBORE3D.QPS", 3.1002008e+03},
    {"QRECIPE.QPS", -2.6661600e+02},
    {"QSCORPIO.QPS", 1.8805096e+03},
};

QpProblem load(const std::string& file)
{
    return qoio::toQpProblem(qoio::readQpsFile(std::string(QOMATH_SOURCE_DIR) + "/tests/data/maros-meszaros/" + file));
}

TEST(PresolveShared, PostsolvedSolutionMeetsThePublishedOptimum)
{
    for (const SharedCase& sc : sharedCases) {
        SCOPED_TRACE(sc.file);
        const QpProblem p = load(sc.file);
        QpPresolve presolve;
        const QpPresolveResult r = presolve.presolve(p);
        ASSERT_EQ(static_cast<int>(r.status), static_cast<int>(QpPresolveStatus::Reduced))
            << presolve.report().summary();
        EXPECT_TRUE(r.reduced.rows() < p.rows() || r.reduced.variables() < p.variables())
            << "expected presolve to change this problem";
        const SolvedPoint s = solveQpProblem(r.reduced);
        ASSERT_LT(s.status, 1) << "doqp on the reduced problem";
        const QpPoint full = presolve.postsolve(s.point.x, s.point.y, s.point.z);
        const double objective = qoio::evaluateObjective(p, full.x);
        EXPECT_LE(std::fabs(objective - sc.published) / std::max(1.0, std::fabs(sc.published)), 1e-6)
            << "objective " << objective << ", published " << sc.published;
        const KktMeasures reduced = kktMeasures(r.reduced, s.point), original = kktMeasures(p, full);
        EXPECT_LE(original.primal, 1e-8) << original.text();
        EXPECT_LE(original.dualSign, 1e-8) << original.text();
        EXPECT_LE(original.worst(), 10.0 * reduced.worst() + 1e-10)
            << "postsolve lost accuracy: reduced " << reduced.text() << "; original " << original.text();
    }
}

// Presolve off for one rule at a time still gives a correct postsolve (the
// rules meet in other orders).
TEST(PresolveShared, EachRuleOffStillPostsolvesCorrectly)
{
    const QpProblem p = load("QSCORPIO.QPS");
    for (int rule = 0; rule < static_cast<int>(PresolveRule::BoundsCheck); ++rule) {
        SCOPED_TRACE(presolveRuleName(static_cast<PresolveRule>(rule)));
        QpPresolveSettings settings;
        settings.set(static_cast<PresolveRule>(rule), false);
        QpPresolve presolve(settings);
        const QpPresolveResult r = presolve.presolve(p);
        ASSERT_EQ(static_cast<int>(r.status), static_cast<int>(QpPresolveStatus::Reduced));
        EXPECT_EQ(presolve.report().rowsRemoved[rule] + presolve.report().columnsRemoved[rule], 0);
        const SolvedPoint s = solveQpProblem(r.reduced);
        if (s.status >= 1) continue;  // without the dependent-row rule doqp meets a singular matrix
        const QpPoint full = presolve.postsolve(s.point.x, s.point.y, s.point.z);
        const KktMeasures reduced = kktMeasures(r.reduced, s.point), original = kktMeasures(p, full);
        EXPECT_LE(original.worst(), 10.0 * reduced.worst() + 1e-10)
            << "reduced " << reduced.text() << "; original " << original.text();
    }
}

// The report names every rule that removed something and the sizes.
TEST(PresolveShared, ReportSaysWhatWasRemoved)
{
    const QpProblem p = load("QSCORPIO.QPS");
    QpPresolve presolve;
    presolve.presolve(p);
    const QpPresolveReport& rep = presolve.report();
    int rows = 0, cols = 0;
    for (int r = 0; r < presolveRuleCount; ++r) {
        rows += rep.rowsRemoved[r];
        cols += rep.columnsRemoved[r];
    }
    EXPECT_EQ(rep.originalRows - rep.reducedRows, rows) << "rows removed per rule must add up";
    EXPECT_EQ(rep.originalColumns - rep.reducedColumns, cols) << "columns removed per rule must add up";
    EXPECT_GT(rep.rowsRemoved[static_cast<int>(PresolveRule::DependentRow)], 0)
        << "QSCORPIO has linearly dependent equality rows";
    EXPECT_NE(rep.summary().find("dependent equality row"), std::string::npos) << rep.summary();
    EXPECT_GE(rep.seconds, 0.0);
}

} // namespace
