// doqp on small problems of the Maros-Meszaros set against the optimal
// objective values published with the set, read through the QPS reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/qp_form.h"
#include "io/qps_reader.h"
#include "qp_problems.h"
#include "qp_test_support.h"
#include "support/qp_problem_solve.h"

using namespace QoMathLA;

namespace {

DenseQp denseOf(const qoio::QpForm& f)
{
    const int n = static_cast<int>(f.c.size()), m = f.C.rows;
    DenseQp p(n, m, f.numEqualities);
    p.c = f.c;
    p.d = f.d;
    for (int i = 0; i < f.Q.rows; ++i)
        for (int k = f.Q.rowStart[i]; k < f.Q.rowStart[i + 1]; ++k) p.q(i, f.Q.colIndex[k]) += f.Q.value[k];
    for (int i = 0; i < m; ++i)
        for (int k = f.C.rowStart[i]; k < f.C.rowStart[i + 1]; ++k) p.a(i, f.C.colIndex[k]) += f.C.value[k];
    return p;
}

} // namespace

TEST(DoqpPublished, SmallMarosMeszarosProblems)
{
    // OPT from the set's table (00README.QP)
    struct Case { const char* file; double opt; };
    const Case cases[] = {
        {"HS21.QPS", -9.9960000e+01},    {"HS35MOD.QPS", 2.5000000e-01},
        {"HS53.QPS", 4.0930233e+00},     {"HS76.QPS", -4.6818182e+00},
        {"ZECEVIC2.QPS", -4.1250000e+00}, {"TAME.QPS", 0.0},
        {"LOTSCHD.QPS", 2.3984159e+03},  {"QAFIRO.QPS", -1.5907818e+00},
        {"DUALC1.QPS", 6.1552508e+03},
    };
    for (const Case& c : cases) {
        const std::string path = std::string(QOMATH_TEST_DATA) + "/maros-meszaros/" + c.file;
        ASSERT_TRUE(fileExists(path)) << path;
        const qoio::QpForm form = qoio::toQpForm(qoio::readQpsFile(path));
        const DenseQp p = denseOf(form);
        const QpRun r = solve(p);
        EXPECT_LT(r.status, 1) << c.file;
        std::vector<double> w(r.x.getData(), r.x.getData() + r.x.getSize());
        const double f = qoio::evaluateObjective(form, w);
        // the published values carry eight significant digits
        EXPECT_LE(std::fabs(f - c.opt) / std::max(1.0, std::fabs(c.opt)), 1e-7)
            << c.file << ": objective " << f << ", published " << c.opt;
        const Kkt k = kktOf(p, r.x, r.lambda);
        EXPECT_LE(k.stationarity, 1e-7) << c.file;
        EXPECT_LE(k.feasibility, 1e-9) << c.file;
        EXPECT_LE(k.multiplierSign, 1e-9) << c.file;
        EXPECT_LE(k.complementarity, 1e-8) << c.file;
    }
}

// Larger problems of the set whose Newton matrices, late in the run, are
// not solved to accuracy by refinement on the fixed-order factorization
// (replaced pivots, growth): GMRES on that factorization or the pivoting LU
// must bring every direction to accuracy, and the run to the published
// optimum at the required tolerances at least.
TEST(DoqpPublished, ProblemsWhoseNewtonSystemsNeedMoreThanRefinement)
{
    struct Case { const char* file; double opt; };
    const Case cases[] = {
        {"QGROW22.QPS", -1.4962895e+08}, {"QRECIPE.QPS", -2.6661600e+02},
        {"QSCORPIO.QPS", 1.8805096e+03},
    };
    for (const Case& c : cases) {
        const std::string path = std::string(QOMATH_TEST_DATA) + "/maros-meszaros/" + c.file;
        ASSERT_TRUE(fileExists(path)) << path;
        const qoio::QpForm f = qoio::toQpForm(qoio::readQpsFile(path));
        const int n = static_cast<int>(f.c.size());
        SparseMatrix<double> Q = sparseOfCsr(f.Q), C = sparseOfCsr(f.C);
        Vector<double> cost(n, f.c.data()), d(f.C.rows, f.d.data()), x, lambda;
        int iterations = 0, status = 2;
        QoQuadraticProgram::doqp(Q, cost, C, d, x, lambda, f.numEqualities, 0, iterations, status);
        EXPECT_LT(status, 1) << c.file << ": status " << status << " after " << iterations << " iterations";
        ASSERT_EQ(x.getSize(), n) << c.file;
        std::vector<double> w(x.getData(), x.getData() + n);
        const double objective = qoio::evaluateObjective(f, w);
        // the published values carry eight significant digits; a run ended
        // at the required tolerances is held to 1e-6
        EXPECT_LE(std::fabs(objective - c.opt) / std::max(1.0, std::fabs(c.opt)), 1e-6)
            << c.file << ": objective " << objective << ", published " << c.opt;
    }
}
