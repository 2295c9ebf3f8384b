// doqp on small problems with known solutions and on random convex QPs,
// checked through the optimality conditions in the caller's units; and its
// handling of bad input.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "qp_problems.h"
#include "qp_test_support.h"

using namespace QoMathLA;

namespace {

// Solution accuracy that the solver's tolerances guarantee on these small,
// well-scaled problems (relative dual infeasibility 1e-8 on the scaled
// problem, primal infeasibility 1e-12, complementarity 1e-15).
const double stationarityTol = 1e-7;
const double feasibilityTol = 1e-9;
const double complementarityTol = 1e-9;

void expectKkt(const DenseQp& p, const QpRun& r, const std::string& what)
{
    ASSERT_EQ(r.x.getSize(), p.n) << what;
    ASSERT_EQ(r.lambda.getSize(), p.m) << what;
    const Kkt k = kktOf(p, r.x, r.lambda);
    EXPECT_LE(k.stationarity, stationarityTol) << what << ": |Qx + c + C'lambda| relative";
    EXPECT_LE(k.feasibility, feasibilityTol) << what << ": constraint violation relative";
    EXPECT_LE(k.multiplierSign, feasibilityTol) << what << ": negative inequality multiplier";
    EXPECT_LE(k.complementarity, complementarityTol) << what << ": complementarity";
}

struct Known {
    const char* what;
    DenseQp p;
    std::vector<double> x, lambda;
    double objective;
    double xTol;  // a degenerate solution is approached more slowly
};

std::vector<Known> knownProblems()
{
    std::vector<Known> list;
    {   // min 1/2 |x|^2, x1 + x2 = 2, x1 <= 0.5
        DenseQp p(2, 2, 1);
        p.q(0, 0) = p.q(1, 1) = 1.0;
        p.a(0, 0) = p.a(0, 1) = 1.0;
        p.d[0] = 2.0;
        p.a(1, 0) = 1.0;
        p.d[1] = 0.5;
        list.push_back({"equality plus one inequality", p, {0.5, 1.5}, {-1.5, 1.0}, 1.25, 1e-8});
    }
    {   // LP: min -x1 - x2, x1 + 2 x2 <= 4, 3 x1 + x2 <= 6, x >= 0
        DenseQp p(2, 4, 0);
        p.c = {-1.0, -1.0};
        p.a(0, 0) = 1; p.a(0, 1) = 2; p.d[0] = 4;
        p.a(1, 0) = 3; p.a(1, 1) = 1; p.d[1] = 6;
        p.a(2, 0) = -1;
        p.a(3, 1) = -1;
        list.push_back({"linear program (Q stores nothing)", p, {1.6, 1.2}, {0.4, 0.2, 0, 0}, -2.8,
                        1e-8});
    }
    {   // the unconstrained minimiser (1, 1) lies on three constraints at
        // once, all with zero multipliers
        DenseQp p(2, 3, 0);
        p.q(0, 0) = p.q(1, 1) = 1.0;
        p.c = {-1.0, -1.0};
        p.a(0, 0) = 1; p.d[0] = 1;
        p.a(1, 1) = 1; p.d[1] = 1;
        p.a(2, 0) = 1; p.a(2, 1) = 1; p.d[2] = 2;
        list.push_back({"degenerate", p, {1.0, 1.0}, {0, 0, 0}, -1.0, 1e-6});
    }
    {   // equality rows only constrain through their multipliers' signs
        // being free: min 1/2 (x1^2 + x2^2 + x3^2) - x3,
        // x1 - x2 = 1, x1 + x2 + x3 = 3, x3 <= 1
        DenseQp p(3, 3, 2);
        p.q(0, 0) = p.q(1, 1) = p.q(2, 2) = 1.0;
        p.c = {0, 0, -1};
        p.a(0, 0) = 1; p.a(0, 1) = -1; p.d[0] = 1;
        p.a(1, 0) = 1; p.a(1, 1) = 1; p.a(1, 2) = 1; p.d[1] = 3;
        p.a(2, 2) = 1; p.d[2] = 1;
        // x3 = 1 active; x1 - x2 = 1, x1 + x2 = 2: x = (1.5, 0.5, 1);
        // Qx + c + C'lambda = 0: 1.5 + l1 + l2 = 0, 0.5 - l1 + l2 = 0,
        // 1 - 1 + l2 + l3 = 0: l2 = -1, l1 = -0.5, l3 = 1
        list.push_back({"two equalities, active bound", p, {1.5, 0.5, 1.0}, {-0.5, -1.0, 1.0},
                        0.5 * (2.25 + 0.25 + 1.0) - 1.0, 1e-8});
    }
    return list;
}

} // namespace

TEST(Doqp, KnownSolutions)
{
    for (const Known& k : knownProblems()) {
        const QpRun r = solve(k.p);
        EXPECT_EQ(r.returned, 0) << k.what;
        EXPECT_LT(r.status, 1) << k.what << ": a usable solution";
        EXPECT_GT(r.iterations, 0) << k.what;
        expectKkt(k.p, r, k.what);
        for (int j = 0; j < k.p.n; ++j)
            EXPECT_NEAR(r.x[j], k.x[j], k.xTol) << k.what << ": x" << j;
        for (int i = 0; i < k.p.m; ++i)
            EXPECT_NEAR(r.lambda[i], k.lambda[i], 1e3 * k.xTol) << k.what << ": lambda" << i;
        EXPECT_NEAR(kktOf(k.p, r.x, r.lambda).objective, k.objective, 1e-8) << k.what;
    }
}

TEST(Doqp, InconsistentEqualitiesEndWithStatusTwo)
{
    // x1 + x2 = 1 and x1 + x2 = 2, x1 <= 10: the equality rows are
    // dependent, so the Newton matrix is singular from the start. The
    // regularized factorization lets the run go on, but no iterate can meet
    // the equalities: the run must not end usable.
    DenseQp p(2, 3, 2);
    p.q(0, 0) = p.q(1, 1) = 1.0;
    p.a(0, 0) = p.a(0, 1) = 1; p.d[0] = 1;
    p.a(1, 0) = p.a(1, 1) = 1; p.d[1] = 2;
    p.a(2, 0) = 1; p.d[2] = 10;
    const QpRun r = solve(p);
    EXPECT_EQ(r.status, 2) << "an infeasible problem is never reported usable";
    ASSERT_EQ(r.x.getSize(), 2);
    EXPECT_EQ(r.lambda.getSize(), 3);
}

TEST(Doqp, StructurallySingularNewtonMatrixEndsWithStatusTwo)
{
    // an equality row without entries (0 = 1): the Newton matrix has an
    // empty row; its pivot is regularized and the run goes on, but it ends
    // through status (never usable), not by an exception
    DenseQp p(2, 2, 1);
    p.q(0, 0) = p.q(1, 1) = 1.0;
    p.d[0] = 1;
    p.a(1, 0) = 1; p.d[1] = 10;
    const QpRun r = solve(p);
    EXPECT_EQ(r.returned, 0);
    EXPECT_EQ(r.status, 2) << "0 = 1 cannot be met";
}

TEST(Doqp, InfeasibleInequalitiesAreNotReportedUsable)
{
    // x <= -1 and x >= 1: the multipliers diverge, the Newton matrix
    // degenerates, and the run ends either when the factorization fails
    // (status 2) or, when the predictor direction passes the direction limit
    // first, on the iteration limit (status 1); never with a usable status.
    DenseQp p(1, 2, 0);
    p.q(0, 0) = 1.0;
    p.a(0, 0) = 1; p.d[0] = -1;
    p.a(1, 0) = -1; p.d[1] = -1;
    const QpRun r = solve(p);
    EXPECT_GE(r.status, 1);
    EXPECT_EQ(r.x.getSize(), 1);
    EXPECT_EQ(r.lambda.getSize(), 2);
}

TEST(Doqp, RandomConvexProblemsOfSeveralShapes)
{
    struct Shape { int n, meq, nineq, rank; double density; };
    const Shape shapes[] = {
        {5, 0, 8, 5, 0.6},    // strictly convex, inequalities only
        {10, 3, 15, 4, 0.4},  // rank-deficient Q with equalities
        {20, 5, 40, 20, 0.2},
        {30, 10, 5, 0, 0.3},  // a linear program
        {40, 20, 60, 10, 0.1},
    };
    unsigned seed = 1;
    for (const Shape& s : shapes)
        for (int rep = 0; rep < 3; ++rep) {
            const DenseQp p = randomQp(s.n, s.meq, s.nineq, s.rank, s.density, seed++);
            const QpRun r = solve(p);
            const std::string what = "n " + std::to_string(s.n) + " meq " + std::to_string(s.meq) +
                                     " nineq " + std::to_string(s.nineq) + " rank " +
                                     std::to_string(s.rank) + " seed " + std::to_string(seed - 1);
            EXPECT_LT(r.status, 1) << what;
            expectKkt(p, r, what);
        }
}

TEST(Doqp, CallerDataUntouchedAndOutputsResized)
{
    const Known k = knownProblems()[3];
    SparseQp s(k.p);
    const VectorSoft<double> qBefore = s.Q.getValues(), cBefore = s.C.getValues();
    const Vector<double> c0(s.c), d0(s.d);
    Vector<double> x(7), lambda;  // any length on entry
    x.fill(3.0);
    int iterations = -1, status = -1;
    QoQuadraticProgram::doqp(s.Q, s.c, s.C, s.d, x, lambda, k.p.meq, 0, iterations, status);
    EXPECT_EQ(x.getSize(), 3);
    EXPECT_EQ(lambda.getSize(), 3);
    const VectorSoft<double> qAfter = s.Q.getValues(), cAfter = s.C.getValues();
    ASSERT_EQ(qAfter.getSize(), qBefore.getSize());
    ASSERT_EQ(cAfter.getSize(), cBefore.getSize());
    for (int i = 0; i < qBefore.getSize(); ++i) EXPECT_EQ(qAfter[i], qBefore[i]);
    for (int i = 0; i < cBefore.getSize(); ++i) EXPECT_EQ(cAfter[i], cBefore[i]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.c[i], c0[i]);
        EXPECT_EQ(s.d[i], d0[i]);
    }
}

TEST(Doqp, SameResultOnEveryCall)
{
    const Known k = knownProblems()[1];
    const QpRun a = solve(k.p), b = solve(k.p);
    EXPECT_EQ(a.iterations, b.iterations);
    for (int j = 0; j < k.p.n; ++j) EXPECT_EQ(a.x[j], b.x[j]);
    for (int i = 0; i < k.p.m; ++i) EXPECT_EQ(a.lambda[i], b.lambda[i]);
}

namespace {

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

} // namespace

class DoqpBadInput : public InTempDir {};

TEST_F(DoqpBadInput, NoInequalityRowThrowsMinusOneAndLeavesOutputs)
{
    const Known k = knownProblems()[0];  // 2 rows
    for (int meq : {2, 3, -1}) {
        SparseQp s(k.p);
        Vector<double> x(1), lambda(1);
        x[0] = 42.0;
        lambda[0] = 43.0;
        int iterations = 44, status = 45;
        const int before = openDescriptors();
        bool threw = false;
        try {
            QoQuadraticProgram::doqp(s.Q, s.c, s.C, s.d, x, lambda, meq, -1, iterations, status);
        } catch (int e) {
            threw = true;
            EXPECT_EQ(e, -1);
        }
        EXPECT_TRUE(threw) << "numEqualities " << meq;
        EXPECT_EQ(x.getSize(), 1);
        EXPECT_EQ(x[0], 42.0);
        EXPECT_EQ(lambda[0], 43.0);
        EXPECT_EQ(iterations, 44);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(openDescriptors(), before) << "the log file is closed";
    }
}

TEST_F(DoqpBadInput, DimensionMismatchesRejectedBeforeReading)
{
    const DenseQp p = knownProblems()[3].p;  // n 3, m 3
    struct Case { const char* what; int qRows, qCols, cLength, dLength; const char* message; };
    const Case cases[] = {
        {"Q with another row count", 2, 3, 3, 3, "SparseMatrix appendToRight"},
        {"Q with another column count", 3, 4, 3, 3, "SparseMatrix appendToBottom"},
        {"c too short", 3, 3, 2, 3, "Vector + Vector"},
        {"c too long", 3, 3, 4, 3, "Vector + Vector"},
        {"d too long", 3, 3, 3, 4, "Vector * Vector"},
        {"d too short", 3, 3, 3, 2, "Vector * Vector"},
        {"d empty", 3, 3, 3, 0, "Vector * Vector"},
    };
    for (const Case& c : cases) {
        std::vector<double> Qd(c.qRows * c.qCols, 0.0);
        for (int i = 0; i < std::min(c.qRows, c.qCols); ++i) Qd[i * c.qCols + i] = 1.0;
        SparseMatrix<double> Q = sparseOf(Qd, c.qRows, c.qCols);
        SparseMatrix<double> C = sparseOf(p.C, p.m, p.n);
        std::vector<double> cv(c.cLength, 1.0), dv(c.dLength, 1.0);
        Vector<double> cvec = vectorOf(cv), dvec = vectorOf(dv);
        Vector<double> x, lambda;
        int iterations = 7, status = 7;
        const int before = openDescriptors();
        try {
            QoQuadraticProgram::doqp(Q, cvec, C, dvec, x, lambda, p.meq, -2, iterations, status);
            ADD_FAILURE() << c.what << ": expected xmsg 5";
        } catch (const xmsg& e) {
            EXPECT_EQ(e.code, 5) << c.what;
            EXPECT_EQ(e.message, c.message) << c.what;
        }
        EXPECT_EQ(iterations, 7) << c.what;
        EXPECT_EQ(openDescriptors(), before) << c.what << ": the log file is closed";
        EXPECT_EQ(x.getSize(), 0) << c.what;
        for (int i = 0; i < c.dLength; ++i) EXPECT_EQ(dvec[i], 1.0) << c.what;
    }
}
