// QpSolver with its presolve: every result is judged on the ORIGINAL
// problem (the optimality conditions of the caller's problem, hand-derived
// or published optima), infeasibility found by the presolve is reported at
// once with its row or column, and updates give what a fresh setup gives.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#include "model/qp_problem_form.h"
#include "io/qps_reader.h"
#include "presolve/presolve_cases.h"
#include "qp/QpSolver.h"
#include "support/qp_problem_solve.h"
#include "support/qps_published.h"

using namespace QoMathLA;

namespace {

QpResult solveWith(const QpProblem& p, bool presolve, QpSettings s = QpSettings())
{
    s.presolve = presolve;
    QpSolver solver;
    solver.setup(p, s);
    return solver.solve();
}

bool usable(const QpResult& r) { return r.status == QpStatus::optimal || r.status == QpStatus::optimalInaccurate; }

KktMeasures kkt(const QpProblem& p, const QpResult& r) { return kktMeasures(p, QpPoint{r.x, r.y, r.z}); }

double relative(double a, double b) { return std::fabs(a - b) / std::max(1.0, std::fabs(b)); }

int removedBy(const QpPresolveInfo& info, PresolveRule rule)
{
    for (const QpPresolveInfo::Removed& r : info.removed)
        if (r.rule == presolveRuleName(rule)) return r.rows + r.columns;
    return 0;
}

class QpSolverPresolveRules : public ::testing::TestWithParam<int> {};

TEST_P(QpSolverPresolveRules, ResultMeetsTheOriginalProblemsConditions)
{
    const RuleCase rc = ruleCases()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(rc.name);
    if (rc.status == QpPresolveStatus::SolvedToNothing) {
        // its P is indefinite: refused, although the presolve would fix every column
        QpSolver solver;
        EXPECT_THROW(solver.setup(rc.problem), std::invalid_argument);
        return;
    }
    const QpProblem copy = rc.problem;
    const QpResult r = solveWith(rc.problem, true);
    EXPECT_TRUE(sameProblem(copy, rc.problem)) << "the solver changed the caller's problem";
    ASSERT_TRUE(r.presolve.ran);
    ASSERT_TRUE(usable(r)) << "expected a solution, got " << qpStatusName(r.status) << "\n" << r.presolve.summary;
    EXPECT_GT(removedBy(r.presolve, rc.rule), 0)
        << "expected the rule " << presolveRuleName(rc.rule) << " to remove something\n" << r.presolve.summary;
    ASSERT_EQ(r.x.size(), static_cast<size_t>(rc.problem.variables()));
    ASSERT_EQ(r.y.size(), static_cast<size_t>(rc.problem.rows()));
    ASSERT_EQ(r.z.size(), static_cast<size_t>(rc.problem.variables()));
    const KktMeasures k = kkt(rc.problem, r);
    EXPECT_LT(k.worst(), 1e-8) << "optimality conditions of the original problem: " << k.text();
    EXPECT_LT(relative(r.objective, rc.optimum), 1e-7) << "expected the hand-derived optimum " << rc.optimum;
    // the result's own measures are those of the original problem too
    EXPECT_LT(r.primalResidual, 1e-8);
    EXPECT_LT(r.dualResidual, 1e-7 * (1.0 + std::fabs(rc.optimum)));
    EXPECT_LT(r.dualityGap, 1e-7 * (1.0 + std::fabs(rc.optimum)));
    // without presolve the core reaches the same optimum where it can (the
    // dependent rows make its Newton matrix singular)
    const QpResult off = solveWith(rc.problem, false);
    EXPECT_FALSE(off.presolve.ran);
    if (rc.rule != PresolveRule::DependentRow) {
        ASSERT_TRUE(usable(off)) << qpStatusName(off.status);
    }
    if (usable(off)) {
        EXPECT_LT(relative(off.objective, rc.optimum), 1e-7);
    }
}

INSTANTIATE_TEST_SUITE_P(EachRule, QpSolverPresolveRules,
                         ::testing::Range(0, static_cast<int>(ruleCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = ruleCases()[static_cast<size_t>(info.param)].name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// 2 x0 = 4 and x1 = 1 fix everything, x0 + x1 <= 5 is then empty; with
// P = [2 1; 1 1], q = (1, 1), c0 = 0.5: 1/2 (8 + 4 + 1) + 3 + 0.5 = 10.
// The multipliers come from postsolve alone.
TEST(QpSolverPresolve, ProblemThatPresolvesToNothingIsSolvedByPostsolve)
{
    const double I = kInf;
    const QpProblem p =
        denseProblem(2, 2, {2, 1, 1, 1}, {1, 1}, {2, 0, 1, 1}, {4, -I}, {4, 5}, {-I, 1}, {I, 1}, 0.5);
    const QpResult r = solveWith(p, true);
    ASSERT_EQ(r.status, QpStatus::optimal) << qpStatusName(r.status);
    EXPECT_EQ(r.presolve.outcome, "solved_to_nothing");
    EXPECT_EQ(r.presolve.reducedColumns, 0);
    EXPECT_EQ(r.iterations, 0) << "nothing left for the core";
    EXPECT_NEAR(r.objective, 10.0, 1e-12);
    EXPECT_NEAR(r.x[0], 2.0, 1e-15);
    EXPECT_NEAR(r.x[1], 1.0, 1e-15);
    const KktMeasures k = kkt(p, r);
    EXPECT_LT(k.worst(), 1e-12) << k.text();
    EXPECT_LT(r.dualResidual, 1e-12);
    EXPECT_NEAR(r.y[1], 0.0, 1e-15) << "the inactive row carries no multiplier";
}

// Equality rows over free columns: one KKT solve, no iteration.
TEST(QpSolverPresolve, EqualityRowsAndFreeColumnsAreSolvedWithoutIterations)
{
    const double I = kInf;
    // 1/2 |x|^2 + x0 subject to x0 + x1 + x2 = 3, x1 - x2 = 1 (free x).
    // Stationarity gives x0 = -1 - y0, x1 = -y0 - y1, x2 = -y0 + y1; the
    // rows then give y1 = -1/2, y0 = -4/3: x = (1/3, 11/6, 5/6), objective 87/36.
    const QpProblem p = denseProblem(2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}, {1, 1, 1, 0, 1, -1}, {3, 1},
                                     {3, 1}, {-I, -I, -I}, {I, I, I});
    const QpResult r = solveWith(p, true);
    ASSERT_EQ(r.status, QpStatus::optimal) << qpStatusName(r.status);
    EXPECT_EQ(r.iterations, 0);
    const KktMeasures k = kkt(p, r);
    EXPECT_LT(k.worst(), 1e-12) << k.text();
    EXPECT_NEAR(r.objective, 87.0 / 36, 1e-12);
    EXPECT_NEAR(r.y[0], -4.0 / 3, 1e-12);
    EXPECT_NEAR(r.y[1], -0.5, 1e-12);
    EXPECT_NEAR(r.x[0], 1.0 / 3, 1e-12);
    EXPECT_NEAR(r.x[1], 11.0 / 6, 1e-12);
    EXPECT_NEAR(r.x[2], 5.0 / 6, 1e-12);
}

TEST(QpSolverPresolve, Hs51ReachesItsPublishedOptimumWithoutIterations)
{
    const QpProblem p = qoio::toQpProblem(qoio::readQpsFile(std::string(QOMATH_TEST_DATA) + "/maros-meszaros/HS51.QPS"));
    const QpResult r = solveWith(p, true);
    ASSERT_EQ(r.status, QpStatus::optimal) << qpStatusName(r.status);
    EXPECT_EQ(r.iterations, 0) << "equality rows and free columns: one KKT solve";
    EXPECT_NEAR(r.objective, 8.8817842e-16, 1e-9) << "published optimum of HS51";
    EXPECT_LT(kkt(p, r).worst(), 1e-10) << kkt(p, r).text();
}

// Infeasibility that the presolve proves: primal infeasible at once, the
// rule and the row or column named. Data whose bounds or sides cross are
// refused by setup before the presolve sees them.
TEST(QpSolverPresolve, InfeasibleProblemsEndAtOnceNamingTheRowOrColumn)
{
    for (const InfeasibleCase& ic : infeasibleCases()) {
        SCOPED_TRACE(ic.name);
        if (ic.rule == PresolveRule::BoundsCheck || std::string(ic.name) == "column fixed at infinity") {
            QpSolver solver;
            EXPECT_THROW(solver.setup(ic.problem), std::invalid_argument) << "setup's own checks refuse it";
            continue;
        }
        const QpResult r = solveWith(ic.problem, true);
        ASSERT_EQ(r.status, QpStatus::primalInfeasible) << qpStatusName(r.status);
        EXPECT_EQ(r.iterations, 0);
        EXPECT_EQ(r.presolve.outcome, "infeasible");
        EXPECT_EQ(r.presolve.finding.rfind(presolveRuleName(ic.rule), 0), 0u)
            << "the finding starts with the rule " << presolveRuleName(ic.rule) << ": " << r.presolve.finding;
        if (!ic.rows.empty()) {
            EXPECT_NE(std::find(ic.rows.begin(), ic.rows.end(), r.presolve.infeasibleRow), ic.rows.end())
                << "row named: " << r.presolve.infeasibleRow;
            EXPECT_NE(r.presolve.finding.find("row " + std::to_string(r.presolve.infeasibleRow)), std::string::npos)
                << r.presolve.finding;
        }
        if (ic.column >= 0) {
            EXPECT_EQ(r.presolve.infeasibleColumn, ic.column);
        }
        ASSERT_EQ(r.x.size(), static_cast<size_t>(ic.problem.variables()));
        ASSERT_EQ(r.y.size(), static_cast<size_t>(ic.problem.rows()));
        // the core without presolve never calls it solved
        EXPECT_FALSE(usable(solveWith(ic.problem, false)));
    }
}

// A reduced problem that is unbounded: the certificate is one of the
// caller's problem (n entries, a direction of descent within its limits).
TEST(QpSolverPresolve, UnboundedReducedProblemGivesACertificateOfTheProblemItself)
{
    const double I = kInf;
    // min -x0 - x1 + x2 with x0 + x1 + x2 >= 1, x >= 0, x2 fixed at 1
    const QpProblem p = denseProblem(1, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {-1, -1, 1}, {1, 1, 1}, {1}, {I}, {0, 0, 1},
                                     {I, I, 1});
    const QpResult r = solveWith(p, true);
    ASSERT_EQ(r.status, QpStatus::dualInfeasible) << qpStatusName(r.status);
    ASSERT_EQ(r.certificateX.size(), 3u);
    EXPECT_LT(-r.certificateX[0] - r.certificateX[1] + r.certificateX[2], 0.0) << "q'd < 0";
    EXPECT_GE(r.certificateX[0], 0.0);
    EXPECT_GE(r.certificateX[1], 0.0);
    EXPECT_NEAR(r.certificateX[2], 0.0, 1e-9) << "the fixed column does not move";
}

// The shared problems of tests/data/maros-meszaros: with presolve at their
// published optimum, and the same answer as without it wherever the core
// alone solves them.
TEST(QpSolverPresolve, SharedProblemsReachTheirPublishedOptimumWithAndWithoutPresolve)
{
    const char* files[] = {"CVXQP1_S", "DUAL1", "DUALC1", "HS21", "HS35MOD", "HS51", "HS53", "HS76", "LOTSCHD",
                           "QAFIRO", "QBORE3D", "QFORPLAN", "QGROW22", "QPILOTNO", "QRECIPE", "QSCORPIO", "QSCSD6",
                           "TAME", "YAO", "ZECEVIC2"};
    const std::map<std::string, qps_published::Published> optima =
        qps_published::table(std::string(QOMATH_TEST_DATA) + "/maros-meszaros");
    int changed = 0;
    for (const char* f : files) {
        SCOPED_TRACE(f);
        const std::string key = qps_published::key(std::string(f) + ".QPS");
        const auto it = optima.find(key);
        ASSERT_NE(it, optima.end()) << "no published optimum for " << key;
        const QpProblem p =
            qoio::toQpProblem(qoio::readQpsFile(std::string(QOMATH_TEST_DATA) + "/maros-meszaros/" + f + ".QPS"));
        const QpResult on = solveWith(p, true);
        ASSERT_TRUE(usable(on)) << "with presolve: " << qpStatusName(on.status) << "\n" << on.presolve.summary;
        EXPECT_LE(relative(on.objective, it->second.opt), 1e-6) << "objective " << on.objective << ", published " << it->second.opt;
        EXPECT_LE(kkt(p, on).primal, 1e-8) << kkt(p, on).text();
        EXPECT_LE(kkt(p, on).dualSign, 1e-8) << kkt(p, on).text();
        changed += on.presolve.reducedRows < p.rows() || on.presolve.reducedColumns < p.variables();
        const QpResult off = solveWith(p, false);
        if (usable(off)) {
            EXPECT_LE(relative(off.objective, on.objective), 1e-6)
                << "presolve on and off disagree: " << on.objective << " and " << off.objective;
        }
    }
    EXPECT_GE(changed, 5) << "the set holds problems that the presolve reduces";
}

// Updates with presolve on equal a fresh setup on the updated problem,
// whether the reduction keeps its structure (new q, scaled values) or not
// (a column fixed or freed, a side opened).
TEST(QpSolverPresolve, UpdatesGiveWhatAFreshSetupGives)
{
    const double I = kInf;
    std::mt19937 gen(2112);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const RuleCase& rc : ruleCases()) {
        SCOPED_TRACE(rc.name);
        if (rc.status == QpPresolveStatus::SolvedToNothing) continue;  // not convex
        for (bool warm : {false, true}) {
            QpSettings s;
            s.warmStart = warm;
            QpSolver solver;
            solver.setup(rc.problem, s);
            solver.solve();
            QpProblem p = rc.problem;
            auto compare = [&](const char* what) {
                SCOPED_TRACE(what);
                const QpResult& r = solver.solve();
                QpSolver fresh;
                ASSERT_NO_THROW(fresh.setup(p, s));
                const QpResult& f = fresh.solve();
                ASSERT_EQ(usable(r), usable(f)) << qpStatusName(r.status) << " after the update, "
                                                << qpStatusName(f.status) << " from a fresh setup";
                if (!usable(r)) {
                    EXPECT_EQ(r.status, f.status) << qpStatusName(r.status) << " vs " << qpStatusName(f.status);
                    return;
                }
                EXPECT_LT(relative(r.objective, f.objective), 1e-7) << r.objective << " vs " << f.objective;
                EXPECT_LT(kkt(p, r).worst(), 1e-7) << kkt(p, r).text();
            };
            for (double& v : p.q) v += 0.3 * u(gen);
            solver.updateLinearCost(p.q, 1.5);
            p.c0 = 1.5;
            compare("new q and c0");
            for (size_t j = 0; j < p.lb.size(); ++j) {
                if (p.lb[j] == p.ub[j]) {
                    p.ub[j] += 0.5;  // a fixed column freed
                } else if (std::isfinite(p.lb[j]) && std::isfinite(p.ub[j])) {
                    p.ub[j] = p.lb[j];  // a box closed: the column fixed
                    break;
                }
            }
            solver.updateVariableBounds(p.lb, p.ub);
            compare("a column fixed, a fixed one freed");
            for (size_t i = 0; i < p.l.size(); ++i)
                if (std::isfinite(p.u[i]) && p.l[i] != p.u[i]) p.u[i] += 0.25;
            solver.updateRowBounds(p.l, p.u);
            compare("upper sides moved");
            std::vector<double> a = p.A.values;
            for (double& v : a) v *= 1.25;
            p.A.values = a;
            solver.updateConstraintValues(a);
            compare("A scaled");
            std::vector<double> h = p.P.values;
            for (double& v : h) v *= 2.0;
            p.P.values = h;
            solver.updateHessianValues(h);
            compare("P doubled");
            for (double& v : p.l) v = -I;
            solver.updateRowBounds(p.l, p.u);
            compare("lower sides opened");
        }
    }
}

// An update can turn a problem that the presolve proves infeasible into a
// feasible one and back: each solve answers for the problem as it is then.
TEST(QpSolverPresolve, UpdatesMoveInAndOutOfInfeasibility)
{
    const double I = kInf;
    // x0 + x1 >= l0 with x in [0, 1]^2, min 1/2 |x|^2: infeasible for
    // l0 > 2; for l0 = 1 the optimum is x = (1/2, 1/2), objective 1/4
    QpProblem p = denseProblem(1, 2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {10}, {I}, {0, 0}, {1, 1});
    QpSolver solver;
    solver.setup(p);
    EXPECT_EQ(solver.result().presolve.outcome, "infeasible") << "setup's presolve already knows";
    EXPECT_EQ(solver.solve().status, QpStatus::primalInfeasible);
    for (double l0 : {1.0, 10.0, 1.0}) {
        SCOPED_TRACE("l0 = " + std::to_string(l0));
        p.l[0] = l0;
        solver.updateRowBounds(p.l, p.u);
        const QpResult& r = solver.solve();
        if (l0 > 2) {
            EXPECT_EQ(r.status, QpStatus::primalInfeasible);
            EXPECT_EQ(r.iterations, 0);
            continue;
        }
        ASSERT_TRUE(usable(r)) << qpStatusName(r.status);
        EXPECT_NEAR(r.objective, 0.25, 1e-8);
        EXPECT_LT(kkt(p, r).worst(), 1e-8) << kkt(p, r).text();
    }
}

// The log at print level 1 says what the presolve did; level 0 writes nothing.
TEST(QpSolverPresolve, LogReportsThePresolveAtPrintLevelOne)
{
    const RuleCase rc = ruleCases()[2];  // a fixed column
    std::ostringstream log;
    QpSettings s;
    s.printLevel = 1;
    s.logStream = &log;
    const QpResult r = solveWith(rc.problem, true, s);
    ASSERT_TRUE(usable(r));
    EXPECT_NE(log.str().find("Presolve: 2 rows, 3 columns -> "), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("fixed column: 0 rows, 1 columns"), std::string::npos) << log.str();
    EXPECT_GE(r.presolve.seconds, 0.0);
    EXPECT_EQ(r.presolve.originalColumns, 3);
    EXPECT_LT(r.presolve.reducedColumns, 3);
    std::ostringstream quiet;
    s.printLevel = 0;
    s.logStream = &quiet;
    solveWith(rc.problem, true, s);
    EXPECT_TRUE(quiet.str().empty()) << quiet.str();
    // the setting is fixed at setup
    QpSolver solver;
    solver.setup(rc.problem);
    QpSettings off;
    off.presolve = false;
    solver.updateSettings(off);
    EXPECT_TRUE(solver.settings().presolve);
    EXPECT_TRUE(solver.solve().presolve.ran);
}

} // namespace
